// The machine as the core sees it. Each platform (the simulated PC, Linux, real-mode DOS)
// implements these functions; the core calls nothing else outside itself.
#pragma once

#include <stdint.h>

// A real-mode interrupt vector: segment in the high 16 bits, offset in the low 16 bits.
using IntVector = uint32_t;

uint8_t PortIn(uint16_t port);
void PortOut(uint16_t port, uint8_t value);
// A 16-bit write: the low byte reaches `port`, the high byte `port + 1`.
void PortOutWord(uint16_t port, uint16_t value);

void DisableInterrupts();
void EnableInterrupts();

// The operating system's vector services (INT 21h functions 35h and 25h).
IntVector GetIntVector(uint8_t vector);
void SetIntVector(uint8_t vector, IntVector handler);
// The address of the platform's interrupt entry that saves the interrupted code's state,
// runs ComReceiveHandler and returns from the interrupt.
IntVector ReceiveHandlerVector();

// Waits `ms` milliseconds with interrupts enabled, so reception goes on.
void Delay(uint16_t ms);

// Writes one whole console line; true when every byte was written.
bool ConsoleWrite(const char* bytes, uint16_t count);

[[noreturn]] void EndProcess(uint8_t status);

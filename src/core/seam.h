// The seam between the program and its machine, in both directions. A machine (the simulated
// PC, Linux, Windows, real-mode DOS) implements the functions of the first half and calls
// those of the second; neither side reaches the other in any other way.
#pragma once

#include <stdint.h>

// A real-mode interrupt vector: segment in the high 16 bits, offset in the low 16 bits.
using IntVector = uint32_t;

// Exit statuses of the program on every machine.
constexpr uint8_t ExitOk = 0;
// A console line could not be written (a full disk, a closed pipe, a broken redirection).
constexpr uint8_t ExitConsoleFailed = 1;
// A hosted machine could not give COM1 its device (missing, busy, denied, refused a setting).
constexpr uint8_t ExitDeviceFailed = 2;
// Ended by a signal or a break: 128 plus the signal number, as shells report it (SIGINT: 130).
constexpr uint8_t ExitSignalBase = 128;

// ---- What the core calls: the machine.

uint8_t PortIn(uint16_t port);
void PortOut(uint16_t port, uint8_t value);
// A 16-bit write: the low byte reaches `port`, the high byte `port + 1`.
void PortOutWord(uint16_t port, uint16_t value);

void DisableInterrupts();
void EnableInterrupts();

// The operating system's vector services (INT 21h functions 35h and 25h).
IntVector GetIntVector(uint8_t vector);
void SetIntVector(uint8_t vector, IntVector handler);
// The address of the machine's interrupt entry that saves the interrupted code's state, runs
// ComReceiveHandler and returns from the interrupt.
IntVector ReceiveHandlerVector();

// Waits `ms` milliseconds with interrupts enabled, so reception goes on.
void Delay(uint16_t ms);

// Writes one whole console line; true when every byte was written.
bool ConsoleWrite(const char* bytes, uint16_t count);

[[noreturn]] void EndProcess(uint8_t status);

// ---- What the machine calls: the program.

// What the run-time start-up does before the run: all module state zero. Machines that run
// the program more than once in one process call it before each run.
void ProgramStartup();
// The program: banner, one reading of the meter on COM1, raw listing, engineering values,
// exit status 0. Never returns.
[[noreturn]] void MeasurementRun();
// The receive interrupt's work, run by the machine's interrupt entry with interrupts disabled.
void ComReceiveHandler();
// Every end of the program passes here: the serial port is released if it is still open,
// then the process ends with `status`. For a machine's own ends (a signal, a break, a device
// that failed).
[[noreturn]] void EndProgram(uint8_t status);

// Port I/O and the interrupt flag, straight on the processor.
#include "core/seam.h"

uint8_t PortIn(uint16_t port) {
  uint8_t value;
  asm volatile("inb %1, %0" : "=a"(value) : "Nd"(port));
  return value;
}

void PortOut(uint16_t port, uint8_t value) {
  asm volatile("outb %0, %1" : : "a"(value), "Nd"(port));
}

// On the PC's 8-bit I/O bus a word write becomes two byte cycles: low byte at `port`, high byte
// at `port + 1`.
void PortOutWord(uint16_t port, uint16_t value) {
  asm volatile("outw %0, %1" : : "a"(value), "Nd"(port));
}

void DisableInterrupts() {
  asm volatile("cli" : : : "memory");
}

void EnableInterrupts() {
  asm volatile("sti" : : : "memory");
}

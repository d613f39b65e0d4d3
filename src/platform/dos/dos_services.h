// The DOS services (INT 21h functions) and the interrupt vectors that DOS reserves for a program.
#pragma once

#include <stdint.h>

constexpr uint8_t kDosWriteHandle = 0x40;     // BX handle, CX count, DS:DX buffer -> AX written
constexpr uint8_t kDosSetVector = 0x25;       // AL vector, DS:DX handler
constexpr uint8_t kDosGetVector = 0x35;       // AL vector -> ES:BX handler
constexpr uint8_t kDosTerminate = 0x4C;       // AL exit status
constexpr uint16_t kDosStdout = 1;            // standard output handle, redirectable with '>'
constexpr uint16_t kDosStderr = 2;            // standard error handle, always the console
constexpr uint8_t kDosBreakVector = 0x23;     // Ctrl-Break / Ctrl-C exit address
constexpr uint8_t kDosCriticalVector = 0x24;  // critical error handler

// A function number in AH and an argument in AL, as INT 21h takes them.
constexpr uint16_t DosFunction(uint8_t function, uint8_t al = 0) {
  return static_cast<uint16_t>((function << 8) | al);
}

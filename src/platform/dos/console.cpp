// Console lines on standard output, so that "DT510 > FILE" works.
#include "core/seam.h"
#include "platform/dos/critical_error.h"
#include "platform/dos/dos_services.h"

volatile uint8_t DosCriticalError;

bool ConsoleWrite(const char* bytes, uint16_t count) {
  DosCriticalError = 0;
  uint16_t result = DosFunction(kDosWriteHandle);
  bool carry;
  asm volatile("int $0x21"
               : "+a"(result), "=@ccc"(carry)
               : "b"(kDosStdout), "c"(count), "d"(bytes)
               : "memory");
  // Carry: AX is an error code. A short count: the disk is full. A critical error that DOS
  // could only ignore: the bytes are lost although the call looks complete.
  return !carry && result == count && DosCriticalError == 0;
}

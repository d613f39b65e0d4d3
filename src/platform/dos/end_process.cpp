#include "core/seam.h"
#include "platform/dos/dos_services.h"

// DOS puts back the break and critical error vectors from the program segment prefix.
void EndProcess(uint8_t status) {
  asm volatile("int $0x21" : : "a"(DosFunction(kDosTerminate, status)));
  __builtin_unreachable();
}

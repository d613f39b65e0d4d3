// The program proper, entered from the start-up code with .bss zeroed.
#include "core/seam.h"
#include "platform/dos/critical_error.h"

extern "C" [[noreturn]] void DosMain() {
  HookBreakAndCriticalError();
  MeasurementRun();
}

// The program proper, entered from the start-up code with .bss zeroed and the x87 initialised.
#include "platform/dos/critical_error.h"
#include "report/report.h"

extern "C" [[noreturn]] void DosMain() {
  HookBreakAndCriticalError();
  MeasurementRun();
}

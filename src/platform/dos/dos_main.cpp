// The program proper, entered from the start-up code with .bss zeroed.
#include "core/seam.h"
#include "platform/dos/com1_probe.h"
#include "platform/dos/critical_error.h"

namespace {

constexpr char kNoCom1[] = "dt510: no serial port answers at 03F8h (COM1)\r\n";

}  // namespace

// A PC without COM1 gets one line and status 2 before anything is programmed or hooked.
extern "C" [[noreturn]] void DosMain() {
  if (!Com1Answers()) {
    DosErrorLine(kNoCom1, sizeof kNoCom1 - 1);
    EndProcess(ExitDeviceFailed);
  }
  Com1FifoOff();
  HookBreakAndCriticalError();
  MeasurementRun();
}

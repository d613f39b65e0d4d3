// BRKPROBE.COM: opens COM1 as the measurement run does, then takes the break exit that DOS
// takes on Ctrl-Break or Ctrl-C (INT 23h, with the program's registers). The program must end
// with status 130, vector 0Ch as it was before it ran and IRQ 4 masked: the release always
// masks the IRQ, whatever its mask bit was before the port was opened.
#include "core/comport/comport.h"
#include "core/seam.h"
#include "platform/dos/critical_error.h"

namespace {

constexpr uint8_t kLineControl7E1 = 0x1A;
constexpr uint16_t kCom1 = 0;
constexpr uint16_t kDivisor9600 = 12;
constexpr uint8_t kBreakReturned = 99;

}  // namespace

extern "C" [[noreturn]] void DosMain() {
  HookBreakAndCriticalError();
  ComOpen(kLineControl7E1, kCom1, kDivisor9600);
  asm volatile("int $0x23" : : : "memory");
  EndProcess(kBreakReturned);
}

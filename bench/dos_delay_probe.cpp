// DELAYPRB.COM: measures the platform's Delay inside DOS. It sends 'A' on COM1, waits
// Delay(500) ten times, sends 'B', and prints the BIOS tick count that passed, so that the wait
// is timed both by the host (the two bytes' arrival) and by the BIOS clock in the emulation.
#include "core/common/decimal.h"
#include "core/comport/comport.h"
#include "core/comport/comport_internal.h"
#include "core/seam.h"
#include "pc/serial_reg.h"

namespace {

constexpr uint8_t kLineControl7E1 = 0x1A;
constexpr uint16_t kCom1 = 0;
constexpr uint16_t kDivisor9600 = 12;
constexpr uint16_t kProbeWaits = 10;
constexpr uint16_t kProbeWaitMs = 500;
constexpr uint16_t kForwardMs = 200;

// The BIOS tick count at 0040:006Ch, 1193182 / 65536 ticks per second.
uint32_t BiosTicks() {
  uint32_t ticks;
  asm volatile(
      "pushw %%es\n\tcli\n\tmovw $0x40, %%ax\n\tmovw %%ax, %%es\n\t"
      "movl %%es:0x6c, %%eax\n\tsti\n\tpopw %%es"
      : "=a"(ticks)
      :
      : "memory");
  return ticks;
}

// DOSBox forwards a byte some time after the UART has sent it; it must not end before that.
void WaitSent() {
  while ((PortIn(static_cast<uint16_t>(ComBase + UART_LSR)) & UART_LSR_TEMT) == 0) {
  }
  Delay(kForwardMs);
}

}  // namespace

extern "C" [[noreturn]] void DosMain() {
  ComOpen(kLineControl7E1, kCom1, kDivisor9600);
  const uint32_t start = BiosTicks();
  ComSendByte('A');
  for (uint16_t i = 0; i < kProbeWaits; ++i) Delay(kProbeWaitMs);
  ComSendByte('B');
  const uint32_t end = BiosTicks();
  WaitSent();
  ComClose();
  char line[24] = "ticks ";
  uint8_t length = 6;
  length =
      static_cast<uint8_t>(length + FormatInt(static_cast<int32_t>(end - start), line + length));
  line[length++] = '\r';
  line[length++] = '\n';
  ConsoleWrite(line, length);
  EndProcess(0);
}

#include "platform/dos/com1_probe.h"

#include <stdint.h>

#include "core/seam.h"
#include "pc/serial_reg.h"
#include "platform/dos/dos_services.h"

namespace {

constexpr uint16_t kCom1Base = 0x03F8;
constexpr uint16_t kCom1Lcr = kCom1Base + UART_LCR;
constexpr uint16_t kCom1Fcr = kCom1Base + UART_FCR;
// The BIOS's POST code port, which no card answers. Where nothing decodes 03FBh, the ISA data
// lines can still hold the byte just written when the read-back samples them; a write of other
// bits here in between leaves those on the bus instead.
constexpr uint16_t kPostCodePort = 0x0080;
// Complementary in word length, stop bits and parity; neither opens the divisor latch or sends
// a break, so the registers at offsets 0 and 1 stay what they are and the line stays idle.
constexpr uint8_t kProbeFormats[] = {UART_LCR_WLEN7 | UART_LCR_PARITY | UART_LCR_EPAR,
                                     UART_LCR_WLEN6 | UART_LCR_STOP | UART_LCR_SPAR};

}  // namespace

bool Com1Answers() {
  const uint8_t saved = PortIn(kCom1Lcr);
  bool answers = true;
  for (const uint8_t format : kProbeFormats) {
    PortOut(kCom1Lcr, format);
    PortOut(kPostCodePort, static_cast<uint8_t>(~format));
    if (PortIn(kCom1Lcr) != format) answers = false;
  }
  PortOut(kCom1Lcr, saved);
  return answers;
}

void Com1FifoOff() {
  PortOut(kCom1Fcr, 0x00);
}

void DosErrorLine(const char* line, uint16_t count) {
  uint16_t result = DosFunction(kDosWriteHandle);
  asm volatile("int $0x21" : "+a"(result) : "b"(kDosStderr), "c"(count), "d"(line) : "memory");
}

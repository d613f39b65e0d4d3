/*
 * Builds a serial line format from UART register values or from plain settings, and derives the
 * bit rate and the parity bit from it. Both builders fill the same fields, with the stop length in
 * half bits and the speed as a divisor of UART_BASE_BAUD.
 */
#include "hw/line_format.h"

#include <bit>

#include "pc/serial_reg.h"

namespace hw {

LineFormat LineFormat::FromLcr(uint8_t lcr, uint16_t divisor_latch) {
  LineFormat f;
  // Line control 1Ah has low bits 10b, which gives 5 + 2 = 7 data bits.
  f.data_bits = static_cast<uint8_t>(5 + (lcr & UART_LCR_WLEN));
  if ((lcr & UART_LCR_PARITY) == 0) {
    f.parity = Parity::kNone;
  } else if ((lcr & UART_LCR_SPAR) != 0) {
    // With stick parity the even-parity bit picks a constant level instead: set means space (0),
    // clear means mark (1).
    f.parity = (lcr & UART_LCR_EPAR) != 0 ? Parity::kSpace : Parity::kMark;
  } else {
    f.parity = (lcr & UART_LCR_EPAR) != 0 ? Parity::kEven : Parity::kOdd;
  }
  // Two stop bits are one and a half with 5 data bits.
  f.stop_half_bits = (lcr & UART_LCR_STOP) == 0 ? 2 : (f.data_bits == 5 ? 3 : 4);
  // A zero latch counts as 65536, which also keeps BitRate from dividing by zero.
  f.divisor = divisor_latch == 0 ? 65536u : divisor_latch;
  return f;
}

LineFormat LineFormat::FromRate(uint32_t baud, uint8_t data_bits, char parity, uint8_t stop_bits) {
  LineFormat f;
  f.data_bits = data_bits;
  f.parity = parity == 'E' ? Parity::kEven : parity == 'O' ? Parity::kOdd : Parity::kNone;
  f.stop_half_bits = static_cast<uint8_t>(2 * stop_bits);
  // 9600 gives 12. The rate must be neither 0 nor above UART_BASE_BAUD, or there is no usable
  // divisor.
  f.divisor = UART_BASE_BAUD / baud;
  return f;
}

uint32_t LineFormat::BitRate() const {
  return UART_BASE_BAUD / divisor;
}

bool ParityBit(const LineFormat& format, uint8_t data) {
  const bool odd_ones = (std::popcount(data) & 1) != 0;
  switch (format.parity) {
    case Parity::kEven:
      // Data 43h has three ones, so the bit is 1 and the total becomes even.
      return odd_ones;
    case Parity::kOdd:
      return !odd_ones;
    case Parity::kMark:
      return true;
    case Parity::kSpace:
    case Parity::kNone:
      break;
  }
  return false;
}

}  // namespace hw

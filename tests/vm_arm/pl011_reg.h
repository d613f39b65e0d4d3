// The ARM PL011 UART's registers that the guest's driver programs, as offsets in its MMIO
// window, named as Linux's <linux/amba/serial.h> names them.
#pragma once

#include <stdint.h>

constexpr uint32_t UART01x_DR = 0x00;    // data: a write sends the byte
constexpr uint32_t UART011_IBRD = 0x24;  // integer part of the divisor
constexpr uint32_t UART011_FBRD = 0x28;  // fraction of the divisor, in 64ths
constexpr uint32_t UART011_LCRH = 0x2c;  // line control; a write latches IBRD and FBRD

constexpr uint32_t UART01x_LCRH_PEN = 0x02;   // parity on
constexpr uint32_t UART01x_LCRH_EPS = 0x04;   // even parity
constexpr uint32_t UART01x_LCRH_STP2 = 0x08;  // two stop bits
constexpr uint32_t UART01x_LCRH_FEN = 0x10;   // FIFOs on
constexpr uint32_t UART01x_LCRH_WLEN_MASK = 0x60;
constexpr uint32_t UART01x_LCRH_WLEN_7 = 0x40;
constexpr uint32_t UART01x_LCRH_WLEN_8 = 0x60;

// The rate the divisor makes: the UART clock over 16 times IBRD + FBRD/64.
constexpr uint32_t Pl011BitRate(uint64_t clock_hz, uint32_t ibrd, uint32_t fbrd) {
  const uint64_t divisor_64ths = uint64_t{ibrd} * 64 + fbrd;
  return divisor_64ths == 0 ? 0 : static_cast<uint32_t>(clock_hz * 4 / divisor_64ths);
}

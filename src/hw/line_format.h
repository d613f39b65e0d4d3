// An asynchronous character format: data bits, parity, stop bits and bit rate, as an 8250's
// LCR and divisor latch set it.
#pragma once

#include <cstdint>

namespace hw {

enum class Parity : uint8_t { kNone, kOdd, kEven, kMark, kSpace };

// Wire time runs in units of 1/144 us: 1 us and the bit time of every divisor are whole units.
constexpr uint64_t kUnitsPerUs = 144;

struct LineFormat {
  uint8_t data_bits = 8;  // 5 to 8
  Parity parity = Parity::kNone;
  uint8_t stop_half_bits = 2;  // 2: one stop bit, 3: one and a half, 4: two
  uint32_t divisor = 12;       // 1 to 65536 of the 115200 bit/s clock

  // The format an 8250 sends and receives with this LCR and divisor latch (0 counts as 65536).
  static LineFormat FromLcr(uint8_t lcr, uint16_t divisor_latch);
  // `baud` must divide 115200; `parity` is 'N', 'E' or 'O'.
  static LineFormat FromRate(uint32_t baud, uint8_t data_bits, char parity, uint8_t stop_bits);

  bool operator==(const LineFormat&) const = default;

  // The bit rate of the PC's UART clock divided by the divisor, in whole bit/s.
  uint32_t BitRate() const;

  uint64_t BitUnits() const { return uint64_t{divisor} * 1250; }
  // Start bit, data bits and parity bit: the slots that a receiver samples before the stop bit.
  uint8_t FrameSlots() const {
    return static_cast<uint8_t>(1 + data_bits + (parity == Parity::kNone ? 0 : 1));
  }
  uint64_t CharUnits() const { return BitUnits() * FrameSlots() + BitUnits() / 2 * stop_half_bits; }
  // A character's time on the line, rounded up to whole microseconds.
  uint64_t CharUs() const { return (CharUnits() + kUnitsPerUs - 1) / kUnitsPerUs; }
};

// The parity bit that goes with `data` (already cut to the format's data bits).
bool ParityBit(const LineFormat& format, uint8_t data);

}  // namespace hw

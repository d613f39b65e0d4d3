/*
 * Computes, from the raw reply text, the console report that a run must print, and, from timed
 * arrivals, the reply text itself. The register fields are cut out by position, scaled with
 * integer fractions and set between fixed lines, while the same text goes escaped into the echo
 * line. A separate part derives when the ring is drained, which gives a caller the closing time of
 * the window that selects the received bytes. The functions share no mutable state, so they can be
 * called in any order.
 */
#include "oracle.h"

#include <cstdlib>

namespace oracle {
namespace {

// Value of one hex digit of either case, or -1.
int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The 16-bit field at 0-based index `at`, 0 when it does not fit or is not all hex.
int16_t Field(std::string_view text, size_t at) {
  // The whole field must fit: for the sixth register `at` is 27, so a text of 30 characters gives
  // 0 although three of its digits are there.
  if (at + 4 > text.size()) return 0;
  unsigned value = 0;
  for (size_t k = 0; k < 4; ++k) {
    const int d = DigitValue(text[at + k]);
    if (d < 0) return 0;
    // For "04D2" the value runs 0, 4, 77, 1234.
    value = value * 16 + static_cast<unsigned>(d);
  }
  // Two's complement: 8000h..FFFFh are -32768..-1.
  return static_cast<int16_t>(value >= 0x8000 ? static_cast<int>(value) - 0x10000
                                              : static_cast<int>(value));
}

// Keeping the full scale as a fraction makes 367.7 exactly 3677 / 10, so no floating-point error
// can tip a rounding.
struct Scale {
  int64_t numerator;    // full scale as a fraction numerator / denominator
  int64_t denominator;  // of the raw value 32767
};

Scale ScaleOf(Quantity quantity) {
  switch (quantity) {
    case Quantity::kPower:
      return {3000, 1};
    case Quantity::kVoltage:
      return {3677, 10};
    case Quantity::kCurrent:
      return {816, 100};
    case Quantity::kCosFi:
      return {1, 1};
  }
  // Reached only by a value outside the enumerators; the denominator 1 keeps EngineeringText from
  // dividing by zero.
  return {0, 1};
}

// How one byte of the response stands in the echo line.
std::string Shown(unsigned char byte) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  if (byte == '\\') return "\\\\";
  if (byte < 0x20 || byte >= 0x7F) return {'\\', 'x', kHex[byte >> 4], kHex[byte & 15]};
  return std::string(1, static_cast<char>(byte));
}

std::string_view WithoutLineEnd(std::string_view text) {
  // The size test also keeps `size() - 2` from wrapping round for an empty or one-character text.
  return text.size() < 2 ? text : text.substr(0, text.size() - 2);
}

}  // namespace

RegisterValues ExpectedRegisters(std::string_view text) {
  RegisterValues values{};
  // The first field starts after the colon and the six hex digits of three bytes, at index 7; the
  // sixth covers 27 to 30.
  for (size_t i = 0; i < values.size(); ++i) values[i] = Field(text, 7 + 4 * i);
  return values;
}

std::string EscapedEcho(std::string_view text) {
  std::string out;
  for (const char c : WithoutLineEnd(text)) out += Shown(static_cast<unsigned char>(c));
  return out;
}

std::string EchoLine(std::string_view text) {
  std::string line = "- response: ";
  for (const char c : WithoutLineEnd(text)) {
    const std::string shown = Shown(static_cast<unsigned char>(c));
    // The label's 12 characters count towards the limit. Stopping here, rather than skipping,
    // keeps a later, shorter character from slipping in behind a dropped escape.
    if (line.size() + shown.size() > kTextLimit) break;
    line += shown;
  }
  return line;
}

std::string EngineeringText(Quantity quantity, int16_t raw) {
  const Scale scale = ScaleOf(quantity);
  // |raw| * full scale / 32767 in hundredths: n / d, never exactly half-way.
  const int64_t n = std::llabs(static_cast<int64_t>(raw)) * scale.numerator * 100;
  const int64_t d = scale.denominator * 32767;
  // Adding half a divisor before the integer division rounds to nearest. Raw 1234 as power: n =
  // 370200000, d = 32767, n / d is about 11297.95, so 11298 hundredths, printed as 112.98.
  const int64_t hundredths = (2 * n + d) / (2 * d);
  // The sign comes from raw, not from the rounded result, so a small negative value prints as
  // -0.00.
  std::string out = raw < 0 ? "-" : "";
  out += std::to_string(hundredths / 100);
  out += '.';
  out += static_cast<char>('0' + hundredths % 100 / 10);
  out += static_cast<char>('0' + hundredths % 10);
  return out;
}

std::vector<std::string> ExpectedLines(std::string_view text) {
  const RegisterValues r = ExpectedRegisters(text);
  std::vector<std::string> lines = {
      "Get measured data from old DATCON DT510 power meter device:",
      "- RS-232:   COM1, 9600 bps, 7E1",
      "- ModBUS:   SlaveID: 1, Holding registers: 100-105",
      "- request:  :01030064000692",
      EchoLine(text),
      "- raw values:",
  };
  for (size_t i = 0; i < r.size(); ++i) {
    lines.push_back("  Register #" + std::to_string(40101 + i) + ": " + std::to_string(r[i]));
  }
  lines.push_back("- real values:");
  lines.push_back("  P:     " + EngineeringText(Quantity::kPower, r[0]) + " W");
  lines.push_back("  Q:     " + EngineeringText(Quantity::kPower, r[1]) + " VAr");
  lines.push_back("  S:     " + EngineeringText(Quantity::kPower, r[2]) + " VA");
  lines.push_back("  Urms:  " + EngineeringText(Quantity::kVoltage, r[3]) + " V");
  lines.push_back("  Irms:  " + EngineeringText(Quantity::kCurrent, r[4]) + " A");
  lines.push_back("  cosFi: " + EngineeringText(Quantity::kCosFi, r[5]));
  // The line ends are added last, so they do not count towards the echo line's limit.
  for (auto& line : lines) line += "\r\n";
  return lines;
}

std::string ExpectedReport(std::string_view text) {
  std::string report;
  for (const auto& line : ExpectedLines(text)) report += line;
  return report;
}

DrainSpan ExpectedDrain(uint64_t request_start_us) {
  // A character time is no whole number of microseconds: the span's ends are rounded outwards.
  constexpr uint64_t kUsPerS = 1'000'000;
  // Rounded up: 17 characters take 17708.33 us, counted as 17709. With char_us cut to 1041, the
  // drain falls between 515625 and 516668 us after the start.
  const uint64_t request_end_us =
      request_start_us + (kRequestChars * kBitsPerChar * kUsPerS + kBitRate - 1) / kBitRate;
  const uint64_t char_us = kBitsPerChar * kUsPerS / kBitRate;
  return {request_end_us - 2 * (char_us + 1) + kWaitUs, request_end_us - char_us + kWaitUs};
}

std::string ReceivedText(const std::vector<Arrival>& arrivals, const Window& window) {
  std::vector<uint8_t> in_ring;
  for (const Arrival& a : arrivals) {
    if (a.t_us > window.open_us && a.t_us <= window.drain_us) in_ring.push_back(a.byte);
  }
  // Equal indexes mean empty: of n bytes written the reader sees the last n mod 8192.
  const size_t unread = in_ring.size() % kRingSlots;
  const size_t first = in_ring.size() - unread;
  const size_t taken = unread < kTextLimit ? unread : kTextLimit;
  return std::string(in_ring.begin() + static_cast<std::ptrdiff_t>(first),
                     in_ring.begin() + static_cast<std::ptrdiff_t>(first + taken));
}

}  // namespace oracle

/*
 * Turns frame bytes into hex text and back, with the LRC added on the way out and checked on the
 * way in. Encode writes the whole frame, while Decode expects the colon and line end already
 * stripped.
 */
#include "meter/ascii_frame.h"

namespace meter::ascii {
namespace {

constexpr char kDigits[] = "0123456789ABCDEF";
constexpr size_t kMinBytes = 3;  // address, function, LRC

std::optional<uint8_t> Nibble(char c) {
  if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
  return std::nullopt;
}

void AppendHex(std::string& out, uint8_t byte) {
  out += kDigits[byte >> 4];
  out += kDigits[byte & 0x0F];
}

}  // namespace

// The sum wraps at 8 bits: 01 03 00 64 00 06 adds up to 6E, so the LRC is 92.
uint8_t Lrc(std::span<const uint8_t> bytes) {
  uint8_t sum = 0;
  for (uint8_t b : bytes) sum = static_cast<uint8_t>(sum + b);
  return static_cast<uint8_t>(-sum);
}

std::optional<std::vector<uint8_t>> Decode(std::string_view digits) {
  // The minimum leaves at least address and function once the LRC is removed, so callers may index
  // both.
  if (digits.size() % 2 != 0 || digits.size() < 2 * kMinBytes) return std::nullopt;
  std::vector<uint8_t> bytes;
  bytes.reserve(digits.size() / 2);
  for (size_t i = 0; i < digits.size(); i += 2) {
    auto high = Nibble(digits[i]);
    auto low = Nibble(digits[i + 1]);
    if (!high || !low) return std::nullopt;
    bytes.push_back(static_cast<uint8_t>(*high << 4 | *low));
  }
  uint8_t lrc = bytes.back();
  bytes.pop_back();
  if (Lrc(bytes) != lrc) return std::nullopt;
  return bytes;
}

std::string Encode(std::span<const uint8_t> bytes, uint8_t lrc_offset) {
  std::string frame = ":";
  for (uint8_t b : bytes) AppendHex(frame, b);
  AppendHex(frame, static_cast<uint8_t>(Lrc(bytes) + lrc_offset));
  frame += "\r\n";
  return frame;
}

}  // namespace meter::ascii

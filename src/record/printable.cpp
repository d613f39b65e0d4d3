#include "record/printable.h"

#include <cstdint>

namespace record {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr uint8_t kFirstPrintable = 0x20;
constexpr uint8_t kDelete = 0x7F;

std::string Shown(std::string_view bytes, bool double_backslash) {
  std::string shown;
  for (const char c : bytes) {
    const auto byte = static_cast<uint8_t>(c);
    if (c == '\\' && double_backslash) {
      shown += "\\\\";
    } else if (byte < kFirstPrintable || byte >= kDelete) {
      shown += HexEscape(byte);
    } else {
      shown += c;
    }
  }
  return shown;
}

}  // namespace

std::string HexEscape(uint8_t byte) {
  return {'\\', 'x', kHexDigits[byte >> 4], kHexDigits[byte & 0x0F]};
}

std::string Printable(std::string_view bytes) {
  return Shown(bytes, true);
}

std::string PrintableWindowsName(std::string_view bytes) {
  return Shown(bytes, false);
}

}  // namespace record

#include "core/modbus/response_echo.h"

namespace {

constexpr char UpperHexDigits[] = "0123456789ABCDEF";
constexpr uint8_t FirstPrintable = 0x20;
constexpr uint8_t Delete = 0x7F;
constexpr uint8_t HexEscapeLength = 4;  // \xNN
constexpr uint8_t BackslashEscapeLength = 2;

}  // namespace

// An escape goes in whole or not at all: a line cut inside \xNN or \\ would show a different
// byte, or none, where the reply had one.
void AppendPrintable(Text& line, const Text& reply, uint8_t count) {
  for (uint16_t i = 0; i < count && i < reply.length; ++i) {
    const uint8_t byte = static_cast<uint8_t>(reply.chars[i]);
    const bool is_backslash = byte == '\\';
    const bool is_hex = !is_backslash && (byte < FirstPrintable || byte >= Delete);
    const uint8_t width = is_backslash ? BackslashEscapeLength : is_hex ? HexEscapeLength : 1;
    if (line.length + width > TextCapacity) return;
    if (is_backslash) {
      TextAppendString(line, "\\\\");
    } else if (is_hex) {
      TextAppendString(line, "\\x");
      TextAppendChar(line, UpperHexDigits[byte >> 4]);
      TextAppendChar(line, UpperHexDigits[byte & 0x0Fu]);
    } else {
      TextAppendChar(line, static_cast<char>(byte));
    }
  }
}

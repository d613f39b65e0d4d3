#include "core/modbus/response_echo.h"

namespace {

constexpr char UpperHexDigits[] = "0123456789ABCDEF";
constexpr uint8_t FirstPrintable = 0x20;
constexpr uint8_t Delete = 0x7F;

}  // namespace

void AppendPrintable(Text& line, const Text& reply, uint8_t count) {
  for (uint16_t i = 0; i < count && i < reply.length; ++i) {
    const uint8_t byte = static_cast<uint8_t>(reply.chars[i]);
    if (byte == '\\') {
      TextAppendString(line, "\\\\");
    } else if (byte < FirstPrintable || byte >= Delete) {
      TextAppendString(line, "\\x");
      TextAppendChar(line, UpperHexDigits[byte >> 4]);
      TextAppendChar(line, UpperHexDigits[byte & 0x0Fu]);
    } else {
      TextAppendChar(line, static_cast<char>(byte));
    }
  }
}

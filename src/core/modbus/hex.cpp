/*
 * Converts between numbers and the hex digits of a Modbus ASCII frame, and computes the frame's
 * check byte. CalcLRC takes the digits without the leading colon and sums the bytes that
 * HexToBytes makes of them. HexToBytes in turn reads each pair with ReadHexField, so a bad pair
 * counts as a zero byte.
 */
#include "core/modbus/hex.h"

namespace {

// The value of one accepted digit ('0'-'9', 'A'-'F', 'a'-'f'), or -1.
int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

Text HexStr(uint8_t digits, uint16_t value) {
  Text text;
  text.length = digits;
  for (uint16_t i = digits; i > 0; --i) {
    const uint8_t d = static_cast<uint8_t>(value & 0x0Fu);
    value = static_cast<uint16_t>(value >> 4);
    text.chars[i - 1] = static_cast<char>(d < 10 ? '0' + d : 'a' + (d - 10));
  }
  return text;
}

uint16_t ReadHexField(const Text& text, uint16_t pos, uint8_t width) {
  uint16_t value = 0;
  for (uint16_t i = 0; i < width; ++i) {
    char c;
    if (!TextCharAt(text, static_cast<uint16_t>(pos + i), c)) return 0;
    const int d = DigitValue(c);
    if (d < 0) return 0;
    value = static_cast<uint16_t>((value << 4) | d);
  }
  return value;
}

Text HexToBytes(const Text& digits) {
  Text bytes;
  TextClear(bytes);
  uint8_t pos = 1;
  // The body runs before the test, so an empty text still yields one zero byte.
  do {
    TextAppendChar(bytes, static_cast<char>(ReadHexField(digits, pos, 2)));
    pos = static_cast<uint8_t>(pos + 2);
  } while (pos < digits.length);
  return bytes;
}

uint16_t CalcLRC(const Text& digits) {
  const Text bytes = HexToBytes(digits);
  uint16_t sum = 0;
  for (uint16_t i = 0; i < bytes.length; ++i) {
    sum = static_cast<uint16_t>(sum + static_cast<uint8_t>(bytes.chars[i]));
  }
  // Request digits 010300640006 sum to 6Eh; inverted that is 91h, plus 1 is 92h. The last mask
  // drops the carries of larger sums.
  return static_cast<uint16_t>(((sum ^ 0xFFu) + 1u) & 0xFFu);
}

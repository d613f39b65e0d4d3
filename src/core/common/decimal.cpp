#include "core/common/decimal.h"

namespace {

// Reverses the digits that were produced least significant first.
void Reverse(char* first, char* last) {
  while (first < last) {
    char c = *first;
    *first++ = *--last;
    *last = c;
  }
}

// n := n / 10, returns n % 10. Long division in 16-bit chunks, so that 16- and 32-bit
// targets need no 64-bit division helper.
uint8_t DivMod10(uint64_t& n) {
  uint64_t quotient = 0;
  uint32_t remainder = 0;
  for (int shift = 48; shift >= 0; shift -= 16) {
    uint32_t chunk = (remainder << 16) | static_cast<uint32_t>((n >> shift) & 0xFFFFu);
    quotient |= static_cast<uint64_t>(chunk / 10u) << shift;
    remainder = chunk % 10u;
  }
  n = quotient;
  return static_cast<uint8_t>(remainder);
}

uint8_t FormatUnsigned(uint64_t value, char* out) {
  uint8_t length = 0;
  do {
    out[length++] = static_cast<char>('0' + DivMod10(value));
  } while (value != 0);
  Reverse(out, out + length);
  return length;
}

uint8_t CopyString(const char* text, char* out) {
  uint8_t length = 0;
  while (text[length] != '\0') {
    out[length] = text[length];
    ++length;
  }
  return length;
}

constexpr int DoubleFractionBits = 52;
constexpr int DoubleExponentBias = 1075;  // 1023 + 52: value = significand * 2^(exponent - 1075)
constexpr uint32_t DoubleExponentMax = 0x7FF;

}  // namespace

uint8_t FormatInt(int32_t value, char* out) {
  uint8_t length = 0;
  uint32_t magnitude = static_cast<uint32_t>(value);
  if (value < 0) {
    out[length++] = '-';
    magnitude = 0u - magnitude;
  }
  return static_cast<uint8_t>(length + FormatUnsigned(magnitude, out + length));
}

uint8_t FormatFixed2(double value, char* out) {
  uint64_t bits;
  __builtin_memcpy(&bits, &value, sizeof bits);
  const bool negative = (bits >> 63) != 0;
  const uint32_t exponent = static_cast<uint32_t>(bits >> DoubleFractionBits) & DoubleExponentMax;
  uint64_t significand = bits & ((uint64_t{1} << DoubleFractionBits) - 1);

  uint8_t length = 0;
  if (negative && (exponent != 0 || significand != 0)) out[length++] = '-';
  if (exponent == DoubleExponentMax) {
    return static_cast<uint8_t>(length +
                                CopyString(significand != 0 ? "nan" : "inf", out + length));
  }
  if (exponent != 0) significand |= uint64_t{1} << DoubleFractionBits;
  const int shift = static_cast<int>(exponent == 0 ? 1 : exponent) - DoubleExponentBias;

  // Split the magnitude into its integer part and its first three decimals, exactly.
  uint64_t integer = 0;
  uint32_t thousandths = 0;
  if (shift >= 0) {
    // Whole numbers from 2^64 up have more digits than the field; they show as "inf".
    if (shift > 63 - DoubleFractionBits)
      return static_cast<uint8_t>(length + CopyString("inf", out + length));
    integer = significand << shift;
  } else if (shift > -64) {
    const int fraction_bits = -shift;
    integer = fraction_bits > DoubleFractionBits ? 0 : significand >> fraction_bits;
    const uint64_t fraction = significand & ((uint64_t{1} << fraction_bits) - 1);
    // fraction < 2^53, so fraction * 1000 stays below 2^63.
    thousandths = static_cast<uint32_t>((fraction * 1000u) >> fraction_bits);
  }

  uint32_t hundredths = thousandths / 10u;
  if (thousandths % 10u >= 5u) ++hundredths;
  if (hundredths == 100u) {
    hundredths = 0;
    ++integer;
  }
  length = static_cast<uint8_t>(length + FormatUnsigned(integer, out + length));
  out[length++] = '.';
  out[length++] = static_cast<char>('0' + hundredths / 10u);
  out[length++] = static_cast<char>('0' + hundredths % 10u);
  return length;
}

// Taking a double apart, and rounding an exact result into one.
#include "platform/dos/soft_double.h"

namespace soft_double {

namespace {

constexpr int ExponentMax = 0x7FF;
constexpr int LeadingBit = RoundScale - ExponentBias;  // of a normalised significand
constexpr uint64_t Leading = uint64_t{1} << LeadingBit;
constexpr int RoundBits = LeadingBit - FractionBits;  // bits below the last one kept
constexpr uint32_t HalfUlpBelow = (uint32_t{1} << (RoundBits - 1)) - 1;

}  // namespace

uint64_t Unpack(uint64_t magnitude, int& exponent) {
  int e = static_cast<int>(static_cast<uint32_t>(magnitude >> 32) >> (FractionBits - 32));
  uint64_t significand = magnitude & (HiddenBit - 1);
  if (e == 0) {
    e = 1;  // a subnormal: the smallest normal's scale, without the hidden bit
  } else {
    significand |= HiddenBit;
  }
  while (significand < HiddenBit) {
    significand <<= 1;
    --e;
  }
  exponent = e;
  return significand;
}

uint64_t Round(uint64_t significand, int exponent) {
  while (significand < Leading) {
    significand <<= 1;
    --exponent;
  }
  if (exponent >= ExponentMax) return Infinity;
  // Below the normal range the result is a subnormal: shift it to the smallest normal's scale,
  // each lost bit kept in the sticky bit, so that it is rounded once, at its own precision.
  uint32_t lost = 0;
  for (; exponent < 1; ++exponent) {
    lost |= static_cast<uint32_t>(significand);
    significand >>= 1;
  }
  significand |= lost & 1;
  // To nearest: add just under half a unit in the last place, and one more if the kept part is
  // odd, so that a tie goes to the even neighbour. A carry out of the significand moves on into
  // the exponent, since the hidden bit is added to the exponent field (exponent - 1) too: that
  // also turns the largest finite magnitude plus a carry into infinity.
  significand += HalfUlpBelow + ((static_cast<uint32_t>(significand) >> RoundBits) & 1);
  const uint32_t field = static_cast<uint32_t>(exponent - 1) << (FractionBits - 32);
  return (static_cast<uint64_t>(field) << 32) + (significand >> RoundBits);
}

}  // namespace soft_double

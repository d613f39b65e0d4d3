// int32_t to double: always exact, a 32-bit integer has fewer bits than the significand.
#include "platform/dos/soft_double.h"

using namespace soft_double;

double __floatsidf(int32_t value) {
  if (value == 0) return 0.0;
  const bool negative = value < 0;
  const uint32_t magnitude = static_cast<uint32_t>(value);
  const uint64_t bits = Round(negative ? 0u - magnitude : magnitude, RoundScale);
  return __builtin_bit_cast(double, negative ? bits | SignBit : bits);
}

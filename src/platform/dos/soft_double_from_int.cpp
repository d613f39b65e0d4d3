// int32_t to double: always exact, a 32-bit integer has fewer bits than the significand.
#include "platform/dos/soft_double.h"

using namespace soft_double;

double __floatsidf(int32_t value) {
  if (value == 0) return 0.0;
  const uint32_t sign = static_cast<uint32_t>(value) & (1u << 31);
  const uint32_t magnitude =
      sign != 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  return __builtin_bit_cast(double, Round(magnitude, RoundScale) | static_cast<uint64_t>(sign)
                                                                       << 32);
}

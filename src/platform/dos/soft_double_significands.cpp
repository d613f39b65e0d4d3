// Products and quotients of two significands of 2^52 .. 2^53 - 1, with a sticky bit.
#include "platform/dos/soft_double.h"

namespace soft_double {

namespace {

constexpr int ProductShift = FractionBits + 1 - ProductScale;
constexpr int QuotientBits = QuotientScale + 1;

}  // namespace

// Shift and add, from the multiplier's lowest bit up to its leading one: 53 steps, each halving
// the sum, which stays below 2^63; the bits shifted out are gathered in the sticky bit.
uint64_t Product(uint64_t p, uint64_t q) {
  const uint64_t addend = p << ProductShift;
  uint64_t product = 0;
  uint32_t lost = 0;
  for (; q != 0; q >>= 1) {
    if (static_cast<uint32_t>(q) & 1) product += addend;
    lost |= static_cast<uint32_t>(product);
    product >>= 1;
  }
  return product | (lost & 1);
}

// Restoring long division, one quotient bit per step; the remainder stays below twice the
// divisor, and what is left at the end goes into the sticky bit.
uint64_t Quotient(uint64_t p, uint64_t q) {
  uint64_t quotient = 0;
  for (int bit = 0; bit < QuotientBits; ++bit) {
    quotient <<= 1;
    if (p >= q) {
      p -= q;
      ++quotient;
    }
    p <<= 1;
  }
  return p != 0 ? quotient | 1 : quotient;
}

}  // namespace soft_double

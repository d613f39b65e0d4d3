// double * double and double / double.
#include "platform/dos/soft_double.h"

using namespace soft_double;

namespace {

// This is 1085 - 2 * 1075 + 44 = -1021, which moves the scales of both operands and of the cut
// product to Round's scale. For 1.0 * 1.0 both exponents are 1023 and Product gives 2^60: Round
// gets 1025, shifts left twice to reach 2^62 and is back at 1023.
constexpr int ProductExponent = RoundScale - 2 * OperandScale + ProductScale;
constexpr int QuotientExponent = RoundScale - QuotientScale;

// Both operations, with the operands where both entry points received them.
double Arithmetic(bool divide, double a, double b) {
  const uint64_t x = __builtin_bit_cast(uint64_t, a);
  const uint64_t y = __builtin_bit_cast(uint64_t, b);
  const uint64_t x_magnitude = x & ~SignBit;
  const uint64_t y_magnitude = y & ~SignBit;
  uint64_t result = (x ^ y) & SignBit;
  if (x_magnitude > Infinity) {
    result = x | QuietBit;
  } else if (y_magnitude > Infinity) {
    result = y | QuietBit;
  } else {
    const bool x_zero = x_magnitude == 0;
    const bool x_infinite = x_magnitude == Infinity;
    // x / 0 and x / inf have the special results of x * inf and x * 0.
    bool y_zero = y_magnitude == 0;
    bool y_infinite = y_magnitude == Infinity;
    // For 1 / 0 this makes y infinite, so the result is infinity; 0 / 0 and inf / inf turn into
    // zero times infinity, the invalid case.
    if (divide) {
      y_zero = y_infinite;
      y_infinite = y_magnitude == 0;
    }
    if (x_infinite || y_infinite) {
      result = x_zero || y_zero ? DefaultNaN : result | Infinity;
    } else if (!x_zero && !y_zero) {
      // Unpack shifts until the hidden bit is set and would never end on zero, so a zero operand
      // skips this and leaves the bare sign as the result.
      int x_exponent;
      int y_exponent;
      const uint64_t p = Unpack(x_magnitude, x_exponent);
      const uint64_t q = Unpack(y_magnitude, y_exponent);
      result |= divide ? Round(Quotient(p, q), x_exponent - y_exponent + QuotientExponent)
                       : Round(Product(p, q), x_exponent + y_exponent + ProductExponent);
    }
  }
  return __builtin_bit_cast(double, result);
}

}  // namespace

double __muldf3(double a, double b) {
  return Arithmetic(false, a, b);
}

double __divdf3(double a, double b) {
  return Arithmetic(true, a, b);
}

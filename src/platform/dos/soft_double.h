// IEEE binary64 in integer code: the run-time routines that GCC calls for double arithmetic
// under -msoft-float, so DT510.COM runs on a 386SX or 486SX without a coprocessor. Results are
// rounded to nearest, ties to even, with subnormals, infinities and NaNs as an x86 processor's
// SSE unit gives them (a NaN operand comes back quieted, the first one if both are NaN; an
// invalid operation gives the negative default NaN). No exception flags are kept.
#pragma once

#include <stdint.h>

extern "C" {
double __floatsidf(int32_t value);
double __muldf3(double a, double b);
double __divdf3(double a, double b);
}

namespace soft_double {

constexpr int FractionBits = 52;
constexpr int ExponentBias = 1023;
constexpr uint64_t HiddenBit = uint64_t{1} << FractionBits;
constexpr uint64_t SignBit = uint64_t{1} << 63;
constexpr uint64_t QuietBit = uint64_t{1} << (FractionBits - 1);
constexpr uint64_t Infinity = uint64_t{0x7FF} << FractionBits;
constexpr uint64_t DefaultNaN = SignBit | Infinity | QuietBit;

// A finite non-zero magnitude as significand * 2^(exponent - OperandScale), the significand
// normalised to 2^52 .. 2^53 - 1, so that a subnormal's exponent drops below 1.
constexpr int OperandScale = ExponentBias + FractionBits;
uint64_t Unpack(uint64_t magnitude, int& exponent);

// The magnitude nearest to significand * 2^(exponent - RoundScale), as the bits of a positive
// double. The significand is any value from 1 to 2^63 - 1; its bit 0 may be a sticky bit that
// stands for non-zero bits lost below it.
constexpr int RoundScale = ExponentBias + 62;
uint64_t Round(uint64_t significand, int exponent);

// Of two significands p and q of 2^52 .. 2^53 - 1: Product is p * q / 2^ProductScale (61 or 62
// bits), Quotient p * 2^QuotientScale / q (62 or 63 bits), each cut to a whole number whose
// bit 0 is also set when the cut dropped anything (a sticky bit).
constexpr int ProductScale = 44;
constexpr int QuotientScale = 62;
uint64_t Product(uint64_t p, uint64_t q);
uint64_t Quotient(uint64_t p, uint64_t q);

}  // namespace soft_double

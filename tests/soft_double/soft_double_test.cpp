#include "platform/dos/soft_double.h"

#include <gtest/gtest.h>

#include <bit>
#include <cinttypes>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/report/conversions.h"

namespace {

uint64_t Bits(double value) {
  return std::bit_cast<uint64_t>(value);
}

double FromBits(uint64_t bits) {
  return std::bit_cast<double>(bits);
}

// The processor's operations, at run time (the compiler's folded NaN is not the one the
// processor gives). Which NaN of two a product returns depends on the order of the SSE
// instruction's operands, which a compiler may swap for a * b: the instruction is written out
// with `a` as its first source, as the soft-float routines take it. Elsewhere NaNs are only
// compared as NaNs.
#if defined(__x86_64__)
constexpr bool kHardwareNaNs = true;

double HardwareProduct(double a, double b) {
  asm volatile("mulsd %1, %0" : "+x"(a) : "x"(b));
  return a;
}

double HardwareQuotient(double a, double b) {
  asm volatile("divsd %1, %0" : "+x"(a) : "x"(b));
  return a;
}
#else
constexpr bool kHardwareNaNs = false;

double HardwareProduct(double a, double b) {
  volatile double x = a;
  volatile double y = b;
  return x * y;
}

double HardwareQuotient(double a, double b) {
  volatile double x = a;
  volatile double y = b;
  return x / y;
}
#endif

double HardwareFromInt(int32_t value) {
  volatile int32_t v = value;
  return static_cast<double>(v);
}

std::string Hex(uint64_t bits) {
  char text[19];
  std::snprintf(text, sizeof text, "%016" PRIx64, bits);
  return text;
}

// Comparisons bit for bit; `what` names the operation and its operands when one fails.
struct Mismatches {
  int count = 0;

  template <typename What>
  void Check(What what, double soft, double hardware) {
    if (Bits(soft) == Bits(hardware)) return;
    if (!kHardwareNaNs && soft != soft && hardware != hardware) return;
    if (++count <= 10) {
      ADD_FAILURE() << what() << ": " << Hex(Bits(soft)) << " instead of " << Hex(Bits(hardware));
    }
  }

  void Multiply(double a, double b) {
    Check([&] { return "multiply " + Hex(Bits(a)) + " " + Hex(Bits(b)); }, __muldf3(a, b),
          HardwareProduct(a, b));
  }

  void Divide(double a, double b) {
    Check([&] { return "divide " + Hex(Bits(a)) + " " + Hex(Bits(b)); }, __divdf3(a, b),
          HardwareQuotient(a, b));
  }

  void FromInt(int32_t value) {
    Check([&] { return "from int " + std::to_string(value); }, __floatsidf(value),
          HardwareFromInt(value));
  }
};

// The four conversions as DT510.COM computes them, one run-time call per operation, against
// the conversions of the other builds, for every raw register value.
TEST(SoftDouble, EveryEngineeringValueMatchesTheHardware) {
  constexpr double kRawFullScale = 32767.0;
  constexpr double kVoltageFullScale = 367.7;
  constexpr double kCurrentFullScale = 8.16;
  Mismatches mismatches;
  for (int32_t raw = -32768; raw <= 32767; ++raw) {
    const auto at = [raw](const char* conversion) {
      return std::string(conversion) + " of raw " + std::to_string(raw);
    };
    const double value = __floatsidf(raw);
    mismatches.Check([&] { return at("ToPower"); },
                     __divdf3(__floatsidf(raw * 3000), kRawFullScale), ToPower(raw));
    mismatches.Check([&] { return at("ToVoltage"); },
                     __divdf3(__muldf3(value, kVoltageFullScale), kRawFullScale), ToVoltage(raw));
    mismatches.Check([&] { return at("ToCurrent"); },
                     __divdf3(__muldf3(value, kCurrentFullScale), kRawFullScale), ToCurrent(raw));
    mismatches.Check([&] { return at("ToCosFi"); }, __divdf3(value, kRawFullScale),
                     ToCosFi(static_cast<int16_t>(raw)));
  }
  EXPECT_EQ(mismatches.count, 0);
}

// The same, with the conversions and the routines compiled as for DOS and run as 32-bit code.
TEST(SoftDouble, ConversionsCompiledAsForDosMatchTheHardware) {
#ifndef SOFT_DOUBLE_I386
  GTEST_SKIP() << "no 32-bit toolchain";
#else
  FILE* program = popen(SOFT_DOUBLE_I386, "r");
  ASSERT_NE(program, nullptr);
  int lines = 0;
  int mismatches = 0;
  int32_t raw;
  uint64_t power, voltage, current, cos_fi;
  while (std::fscanf(program, "%" SCNd32 " %" SCNx64 " %" SCNx64 " %" SCNx64 " %" SCNx64, &raw,
                     &power, &voltage, &current, &cos_fi) == 5) {
    EXPECT_EQ(raw, lines - 32768);
    ++lines;
    const bool same = power == Bits(ToPower(raw)) && voltage == Bits(ToVoltage(raw)) &&
                      current == Bits(ToCurrent(raw)) &&
                      cos_fi == Bits(ToCosFi(static_cast<int16_t>(raw)));
    if (!same && ++mismatches <= 10) ADD_FAILURE() << "raw " << raw;
  }
  EXPECT_EQ(pclose(program), 0);
  EXPECT_EQ(lines, 65536);
  EXPECT_EQ(mismatches, 0);
#endif
}

// Every pair of a table of awkward operands, both signs of each, multiplied and divided.
TEST(SoftDouble, SpecialOperandsMatchTheHardware) {
  using Limits = std::numeric_limits<double>;
  const double operands[] = {
      0.0,
      Limits::denorm_min(),                  // smallest subnormal
      3 * Limits::denorm_min(),              // halves to a tie between subnormals
      Limits::min() - Limits::denorm_min(),  // largest subnormal
      Limits::min(),                         // smallest normal
      1.5 * Limits::min(),                   //
      Limits::max(),                         // largest finite
      FromBits(0x7FE0000000000000),          // 2^1023
      1.0,                                   //
      FromBits(0x3FF0000000000001),          // 1 + 2^-52: times 1.5 is a tie, up
      FromBits(0x3FF0000000000003),          // 1 + 3 * 2^-52: times 1.5 a tie, down
      FromBits(0x3FEFFFFFFFFFFFFF),          // just below 1: max / it overflows
      0.5,                                   //
      1.5,                                   //
      3.0,                                   // 1 / 3 inexact, 6 / 3 exact
      6.0,                                   //
      1.0 / 3.0,                             //
      32767.0,                               // the conversions' operands
      367.7,                                 //
      8.16,                                  //
      98304000.0,                            //
      Limits::infinity(),                    //
      Limits::quiet_NaN(),                   //
      FromBits(0x7FF0000000000001),          // signalling NaN
      FromBits(0x7FF4000000000123),          // signalling NaN with a payload
      FromBits(0x7FFC00000000ABCD),          // quiet NaN with a payload
  };
  std::vector<double> table;
  for (const double operand : operands) {
    table.push_back(operand);
    table.push_back(FromBits(Bits(operand) ^ soft_double::SignBit));
  }
  Mismatches mismatches;
  for (const double a : table) {
    for (const double b : table) {
      mismatches.Multiply(a, b);
      mismatches.Divide(a, b);
    }
  }
  EXPECT_EQ(mismatches.count, 0);
}

// The ties by themselves, so that a hardware comparison that went wrong would still be seen.
TEST(SoftDouble, TiesRoundToEven) {
  const double denorm_min = std::numeric_limits<double>::denorm_min();
  EXPECT_EQ(Bits(__muldf3(FromBits(0x3FF0000000000001), 1.5)), 0x3FF8000000000002u);
  EXPECT_EQ(Bits(__muldf3(FromBits(0x3FF0000000000003), 1.5)), 0x3FF8000000000004u);
  EXPECT_EQ(Bits(__divdf3(denorm_min, 2.0)), 0u);
  EXPECT_EQ(Bits(__divdf3(3 * denorm_min, 2.0)), 2u);
  EXPECT_EQ(Bits(__muldf3(3 * denorm_min, 0.5)), 2u);
}

TEST(SoftDouble, IntegerLimitsMatchTheHardware) {
  Mismatches mismatches;
  for (const int32_t value :
       {0, 1, -1, 3000, -98304000, 98304000, std::numeric_limits<int32_t>::max(),
        std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min() + 1}) {
    mismatches.FromInt(value);
  }
  EXPECT_EQ(Bits(__floatsidf(0)), 0u);  // +0, never -0
  EXPECT_EQ(mismatches.count, 0);
}

// A double with a random significand and sign and an exponent field in [low, high].
double RandomDouble(std::mt19937_64& random, uint32_t low, uint32_t high) {
  const uint64_t field = low + random() % (high - low + 1);
  return FromBits((random() & (soft_double::SignBit | (soft_double::HiddenBit - 1))) |
                  field << soft_double::FractionBits);
}

// Long random runs: the ranges the conversions produce (raw values up to the powers' products,
// the full scales, results from the smallest step to full scale), whole numbers with short
// significands, where products are exact or ties, and any bit pattern at all.
TEST(SoftDouble, RandomOperandsMatchTheHardware) {
  constexpr int kRuns = 1'000'000;
  constexpr uint32_t kOne = 1023;  // exponent field of 1.0
  std::mt19937_64 random(510);
  std::uniform_int_distribution<int32_t> product(-98'304'000, 98'304'000);
  std::uniform_int_distribution<int32_t> raw(-32768, 32767);
  std::uniform_int_distribution<int32_t> short_significand(-(1 << 27), 1 << 27);
  Mismatches mismatches;
  for (int run = 0; run < kRuns && mismatches.count == 0; ++run) {
    mismatches.FromInt(product(random));
    mismatches.FromInt(static_cast<int32_t>(random()));

    const double near_one = RandomDouble(random, kOne - 40, kOne + 40);
    mismatches.Multiply(static_cast<double>(raw(random)), near_one);
    mismatches.Divide(static_cast<double>(product(random)), near_one);
    mismatches.Divide(near_one * static_cast<double>(raw(random)),
                      RandomDouble(random, kOne, kOne + 16));

    const double p = static_cast<double>(short_significand(random));
    const double q = static_cast<double>(short_significand(random));
    mismatches.Multiply(p, q);
    mismatches.Multiply(p * RandomDouble(random, 1, 2046), q);
    mismatches.Divide(p, q);

    const double x = FromBits(random());
    const double y = FromBits(random());
    mismatches.Multiply(x, y);
    mismatches.Divide(x, y);
    // Subnormal operands and results.
    mismatches.Multiply(RandomDouble(random, 0, 60), RandomDouble(random, 900, 1100));
    mismatches.Divide(RandomDouble(random, 0, 60), RandomDouble(random, 900, 1200));
  }
  EXPECT_EQ(mismatches.count, 0);
}

}  // namespace

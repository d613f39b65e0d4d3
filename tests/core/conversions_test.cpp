#include "core/report/conversions.h"

#include <gtest/gtest.h>

#include <string>

#include "core/common/decimal.h"
#include "oracle.h"

namespace {

// The oracle's exact rational arithmetic, independent of the floating-point conversions.
std::string Exact(oracle::Quantity quantity, int32_t raw) {
  return oracle::EngineeringText(quantity, static_cast<int16_t>(raw));
}

std::string Printed(double v) {
  char buf[Fixed2TextMax];
  return std::string(buf, FormatFixed2(v, buf));
}

TEST(Conversions, EveryRawValuePrintsTheExactlyRoundedResult) {
  int mismatches = 0;
  for (int32_t raw = -32768; raw <= 32767; ++raw) {
    const struct {
      double value;
      std::string expected;
    } lines[] = {{ToPower(raw), Exact(oracle::Quantity::kPower, raw)},
                 {ToVoltage(raw), Exact(oracle::Quantity::kVoltage, raw)},
                 {ToCurrent(raw), Exact(oracle::Quantity::kCurrent, raw)},
                 {ToCosFi(static_cast<int16_t>(raw)), Exact(oracle::Quantity::kCosFi, raw)}};
    for (const auto& line : lines) {
      if (Printed(line.value) != line.expected && ++mismatches < 10) {
        ADD_FAILURE() << "raw " << raw << ": " << Printed(line.value) << " != " << line.expected;
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(Conversions, FullScaleAndItsEnds) {
  const struct {
    int32_t raw;
    const char *power, *voltage, *current, *cosfi;
  } cases[] = {{32767, "3000.00", "367.70", "8.16", "1.00"},
               {-32768, "-3000.09", "-367.71", "-8.16", "-1.00"},
               {16384, "1500.05", "183.86", "4.08", "0.50"},
               {1, "0.09", "0.01", "0.00", "0.00"},
               {-1, "-0.09", "-0.01", "-0.00", "-0.00"},
               {0, "0.00", "0.00", "0.00", "0.00"},
               {21, "1.92", "0.24", "0.01", "0.00"},
               {-164, "-15.02", "-1.84", "-0.04", "-0.01"}};
  for (const auto& c : cases) {
    EXPECT_EQ(Printed(ToPower(c.raw)), c.power) << c.raw;
    EXPECT_EQ(Printed(ToVoltage(c.raw)), c.voltage) << c.raw;
    EXPECT_EQ(Printed(ToCurrent(c.raw)), c.current) << c.raw;
    EXPECT_EQ(Printed(ToCosFi(static_cast<int16_t>(c.raw))), c.cosfi) << c.raw;
  }
}

}  // namespace

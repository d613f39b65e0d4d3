/*
 * Checks four raw-to-unit conversions together with the two-decimal formatting, comparing their
 * text with an exact oracle over the full signed 16-bit range.
 */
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
  // The returned length sets the end of the text, so no terminating zero is needed.
  return std::string(buf, FormatFixed2(v, buf));
}

TEST(Conversions, EveryRawValuePrintsTheExactlyRoundedResult) {
  int mismatches = 0;
  // The counter is wider than 16 bits because an int16_t could never exceed 32767 to end the loop.
  for (int32_t raw = -32768; raw <= 32767; ++raw) {
    const struct {
      double value;
      std::string expected;
    } lines[] = {{ToPower(raw), Exact(oracle::Quantity::kPower, raw)},
                 {ToVoltage(raw), Exact(oracle::Quantity::kVoltage, raw)},
                 {ToCurrent(raw), Exact(oracle::Quantity::kCurrent, raw)},
                 {ToCosFi(static_cast<int16_t>(raw)), Exact(oracle::Quantity::kCosFi, raw)}};
    for (const auto& line : lines) {
      // Mismatches are all counted, but only the first nine are printed.
      if (Printed(line.value) != line.expected && ++mismatches < 10) {
        ADD_FAILURE() << "raw " << raw << ": " << Printed(line.value) << " != " << line.expected;
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace

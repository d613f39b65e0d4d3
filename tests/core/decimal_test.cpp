/*
 * Pins the exact text of the integer and two-decimal formatters with tables of values, reading
 * each result back through a buffer of the declared maximum size.
 */
#include "core/common/decimal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

std::string Int(int32_t v) {
  char buf[IntTextMax];
  return std::string(buf, FormatInt(v, buf));
}

std::string Fixed(double v) {
  char buf[Fixed2TextMax];
  return std::string(buf, FormatFixed2(v, buf));
}

// INT32_MIN is the case to watch: its magnitude, 2147483648, does not fit in an int32_t, so plain
// negation would overflow.
TEST(FormatInt, FewestDigitsAndSign) {
  const struct {
    int32_t value;
    const char* text;
  } cases[] = {{0, "0"},
               {1, "1"},
               {-1, "-1"},
               {32767, "32767"},
               {-32768, "-32768"},
               {40106, "40106"},
               {INT32_MAX, "2147483647"},
               {INT32_MIN, "-2147483648"}};
  for (const auto& c : cases) EXPECT_EQ(Int(c.value), c.text) << c.value;
}

// What counts is the stored binary value, not the decimal literal. 0.125 is held exactly, a true
// tie, and goes up to 0.13; 2.675 is stored slightly low and gives 2.67. A negative value that
// rounds to zero keeps its sign, as -0.001 does, while -0.0 prints without one.
TEST(FormatFixed2, RoundsTheExactValueHalfAwayFromZero) {
  const struct {
    double value;
    const char* text;
  } cases[] = {{0.0, "0.00"},
               {-0.0, "0.00"},
               {3000.0, "3000.00"},
               {0.125, "0.13"},
               {-0.125, "-0.13"},
               {0.005, "0.01"},  // 0.005 is a bit above
               {0.015, "0.01"},
               {2.675, "2.67"},
               {1.005, "1.00"},  // these lie just below
               {0.004999, "0.00"},
               {-0.004999, "-0.00"},
               {-0.001, "-0.00"},
               {0.999, "1.00"},
               {-9.995, "-9.99"},
               {99.995, "100.00"},  // binary 99.995 is above
               {112.98, "112.98"},
               {-3000.0915555, "-3000.09"},
               {1e-300, "0.00"},
               {4294967296.5, "4294967296.50"},
               {1e18, "1000000000000000000.00"}};
  for (const auto& c : cases) EXPECT_EQ(Fixed(c.value), c.text) << c.value;
}

// Huge finite values print as "inf" too, since the roughly 300 digits of 1e300 would need a far
// longer field. The table above still expects 1e18 in full.
TEST(FormatFixed2, ValuesBeyondTheFieldStayInsideIt) {
  EXPECT_EQ(Fixed(std::numeric_limits<double>::infinity()), "inf");
  EXPECT_EQ(Fixed(-std::numeric_limits<double>::infinity()), "-inf");
  EXPECT_EQ(Fixed(std::nan("")), "nan");
  EXPECT_EQ(Fixed(1e300), "inf");
  EXPECT_EQ(Fixed(std::numeric_limits<double>::max()).size(), 3u);
}

}  // namespace

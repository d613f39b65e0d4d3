// The meter's register values: the default load and the tools' "--values" text.
#include <gtest/gtest.h>

#include <cmath>

#include "core/report/conversions.h"
#include "meter/meter.h"

namespace meter {
namespace {

TEST(Values, DefaultLoadIsConsistent) {
  const Values v = DefaultValues();
  // The casts read a register's 16 bits as two's complement, the signed form that the conversions
  // work on: 0xFF9C would become -100.
  const double p = ToPower(static_cast<int16_t>(v[0]));
  const double q = ToPower(static_cast<int16_t>(v[1]));
  const double s = ToPower(static_cast<int16_t>(v[2]));
  const double u = ToVoltage(static_cast<int16_t>(v[3]));
  const double i = ToCurrent(static_cast<int16_t>(v[4]));
  const double pf = ToCosFi(static_cast<int16_t>(v[5]));
  // One raw step is 0.09 W, 0.011 V, 0.00025 A: the relations hold to a few steps.
  EXPECT_NEAR(std::hypot(p, q), s, 0.2);
  EXPECT_NEAR(u * i, s, 0.2);
  // One raw step of power moves p / s by about 0.09 / 1150, or 8e-5, so 1e-4 leaves room for
  // little more than one step.
  EXPECT_NEAR(p / s, pf, 1e-4);
  EXPECT_NEAR(u, 230.0, 0.01);
  EXPECT_NEAR(i, 5.0, 0.001);
  EXPECT_NEAR(pf, 0.9, 1e-4);
}

TEST(Values, ParsesSixIntegers) {
  Values v{};
  std::string error;
  ASSERT_TRUE(ParseValues("1234,-100,0,32767,-32768,200", v, error)) << error;
  // A negative value is kept as its 16-bit pattern: -100 becomes 65536 - 100 = 65436 = 0xFF9C.
  EXPECT_EQ(v, (Values{1234, 0xFF9C, 0, 32767, 0x8000, 200}));
  // Signed and unsigned spellings meet in the same word, as 65535 and -1 do here; leading zeros
  // and a negative zero are accepted.
  ASSERT_TRUE(ParseValues("65535,-1,007,-0,32768,1", v, error)) << error;
  EXPECT_EQ(v, (Values{0xFFFF, 0xFFFF, 7, 0, 0x8000, 1}));
}

TEST(Values, RefusesBadText) {
  struct Case {
    std::string_view text;
    std::string_view reason;  // part of the message
  };
  // 65536 and -32769 lie one past either end of the accepted range. A trailing comma already
  // counts as the start of a seventh value.
  const Case cases[] = {
      {"", "value 1 is empty"},
      {"1,2,3,4,5", "got 5"},
      {"1,2,3,4,5,6,7", "got more"},
      {"1,2,3,4,5,6,", "got more"},
      {"1,,3,4,5,6", "value 2 is empty"},
      {"1,2,3,4,5,65536", "value 6 \"65536\" is outside"},
      {"-32769,2,3,4,5,6", "value 1 \"-32769\" is outside"},
      {"1,2,3,4,5,99999999999999999999999", "is outside"},
      {" 1,2,3,4,5,6", "value 1 \" 1\" is not an integer"},
      {"1,2,3,4,5,6 ", "value 6 \"6 \" is not an integer"},
      {"+1,2,3,4,5,6", "not an integer"},
      {"1,2,0x3,4,5,6", "value 3 \"0x3\" is not an integer"},
      {"1,2,3,4,5,-", "not an integer"},
      {"1;2;3;4;5;6", "not an integer"},
  };
  for (const Case& c : cases) {
    Values v = DefaultValues();
    std::string error;
    EXPECT_FALSE(ParseValues(c.text, v, error)) << c.text;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << " -> " << error;
    // v held the default load before the call, so equality shows that a refusal leaves it
    // untouched, even when five good values precede the bad one.
    EXPECT_EQ(v, DefaultValues()) << c.text;
  }
}

}  // namespace
}  // namespace meter

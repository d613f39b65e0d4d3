/*
 * Checks that appends to a Text stop at 255 characters and that reads by position stay within its
 * length.
 */
#include "core/common/text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Str(const Text& t) {
  return std::string(t.chars, t.length);
}

TEST(Text, AppendsSaturateAt255Characters) {
  Text t;
  TextClear(t);
  for (int i = 0; i < 300; ++i) TextAppendChar(t, static_cast<char>('a' + i % 26));
  ASSERT_EQ(t.length, 255);
  // Index 254 holds 'u' (254 % 26 = 20); the 45 later characters were dropped.
  EXPECT_EQ(t.chars[254], static_cast<char>('a' + 254 % 26));

  Text u;
  TextClear(u);
  TextAppendString(u, "xy");
  TextAppend(u, t);
  // 2 + 255 makes 257, so the last two characters of t are lost.
  EXPECT_EQ(u.length, 255);
  EXPECT_EQ(Str(u).substr(0, 3), "xya");
}

TEST(Text, CharAtIsOneBasedAndBoundedByLength) {
  Text t;
  TextClear(t);
  TextAppendString(t, "ab");
  char c = '?';
  EXPECT_FALSE(TextCharAt(t, 0, c));
  EXPECT_TRUE(TextCharAt(t, 1, c));
  EXPECT_EQ(c, 'a');
  EXPECT_TRUE(TextCharAt(t, 2, c));
  EXPECT_EQ(c, 'b');
  EXPECT_FALSE(TextCharAt(t, 3, c));
}

}  // namespace

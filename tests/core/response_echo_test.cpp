#include "core/modbus/response_echo.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Echo(const std::string& reply, uint8_t count, const std::string& label = "") {
  Text r, line;
  TextClear(r);
  TextClear(line);
  for (char c : reply) TextAppendChar(r, c);
  for (char c : label) TextAppendChar(line, c);
  AppendPrintable(line, r, count);
  return std::string(line.chars, line.length);
}

TEST(ResponseEcho, ControlBytesHighBytesAndBackslashAreEscaped) {
  const std::string reply("\x1b]0;pwn\x07\\\x7f\xff\x00z", 13);
  EXPECT_EQ(Echo(reply, 13), "\\x1B]0;pwn\\x07\\\\\\x7F\\xFF\\x00z");
}

TEST(ResponseEcho, OnlyTheFirstCountCharactersAndNeverPastTheLine) {
  EXPECT_EQ(Echo("ab\r\n", 2), "ab");
  EXPECT_EQ(Echo("ab", 9), "ab");
  const std::string line = Echo(std::string(250, '\x01'), 250, "- response: ");
  EXPECT_EQ(line.size(), 255u);
  EXPECT_EQ(line.substr(12, 8), "\\x01\\x01");
}

}  // namespace

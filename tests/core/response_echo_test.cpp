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
  EXPECT_EQ(line.size(), 252u);  // 60 whole escapes; a 61st would not fit in the 3 left
  EXPECT_EQ(line.substr(12, 8), "\\x01\\x01");
}

// The line's 255-character limit falling inside a character's shown form: the line ends before
// that character, never with part of an escape.
struct CapCase {
  const char* name;
  uint8_t room;  // characters left under the limit when the byte comes
  char byte;
  const char* tail;  // what the line ends with after the filler
};

class ResponseEchoAtTheLimit : public ::testing::TestWithParam<CapCase> {};

TEST_P(ResponseEchoAtTheLimit, KeepsOnlyWholeEscapes) {
  const CapCase& c = GetParam();
  const std::string label = "- response: ";
  const std::string filler(TextCapacity - label.size() - c.room, 'a');
  const std::string reply = filler + c.byte + "z";
  const std::string line = Echo(reply, static_cast<uint8_t>(reply.size()), label);
  EXPECT_EQ(line, label + filler + c.tail);
}

INSTANTIATE_TEST_SUITE_P(Cases, ResponseEchoAtTheLimit,
                         ::testing::Values(CapCase{"HexWithOneLeft", 1, '\x01', ""},
                                           CapCase{"HexWithTwoLeft", 2, '\x1b', ""},
                                           CapCase{"HexWithThreeLeft", 3, '\x7f', ""},
                                           CapCase{"HexWithFourLeft", 4, '\x0d', "\\x0D"},
                                           CapCase{"HexWithFiveLeft", 5, '\x0d', "\\x0Dz"},
                                           CapCase{"BackslashWithOneLeft", 1, '\\', ""},
                                           CapCase{"BackslashWithTwoLeft", 2, '\\', "\\\\"},
                                           CapCase{"PlainWithOneLeft", 1, 'Q', "Q"}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace

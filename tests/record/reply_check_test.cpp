// The judgement of a reply: one table of texts, each with its state and its reason.
#include "record/reply_check.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using record::JudgeReply;
using record::ReplyState;
using namespace std::string_literals;

// The answer most rows are cut or altered from: ':', 32 hex digits and CR LF, 35 characters in
// all. The digits spell 16 bytes: slave 01, function 03, byte count 0C, twelve bytes of data and
// the LRC. The LRC is the two's complement of the sum of the bytes before it: they add up to
// 0x547, and 0x100 - 0x47 = 0xB9.
constexpr char kWorkedExample[] = ":01030C04D2FF9C00007FFF800000C8B9\r\n";

// A row meant for a check behind the LRC needs an LRC that fits its altered bytes, or it would end
// as "bad LRC". With slave 02 the sum grows by one to 0x548, so that row ends in B8 instead of B9.
TEST(ReplyCheck, EachFaultHasItsStateAndReason) {
  struct Case {
    // A std::string rather than a C string, because some rows hold a NUL byte. Those rows need the
    // s suffix as well, since without it the text would end at the NUL.
    std::string reply;
    ReplyState state;
    const char* reason;  // the whole reason
  };
  // The last ':' ahead of the CR LF opens the frame, so "x:y" before a whole answer counts as 3
  // bytes outside it. Data bytes are what remains after slave, function, byte count and LRC: 32
  // digits are 16 bytes, less 4 is 12. The note on the limit comes as soon as 255 characters are
  // reached: 35 + 219 = 254 goes without it, 35 + 220 = 255 has it.
  const Case cases[] = {
      {kWorkedExample, ReplyState::kOk, ""},
      {":01030c04d2ff9c00007fff800000c8b9\r\n", ReplyState::kOk, ""},
      {"", ReplyState::kNone, "no reply from the meter within 500 ms"},
      {":0183027A\r\n", ReplyState::kException,
       "the meter answered with exception 02 (illegal data address)"},
      {":0183017B\r\n", ReplyState::kException,
       "the meter answered with exception 01 (illegal function)"},
      {":0183027a\r\n", ReplyState::kException,
       "the meter answered with exception 02 (illegal data address)"},
      {":01830B71\r\n", ReplyState::kException,
       "the meter answered with exception 0B (gateway target device failed to respond)"},
      {":01830C70\r\n", ReplyState::kException, "the meter answered with exception 0C"},
      {":01830973\r\n", ReplyState::kException, "the meter answered with exception 09"},
      {":0183007C\r\n", ReplyState::kException, "the meter answered with exception 00"},
      {":0183FF7D\r\n", ReplyState::kException, "the meter answered with exception FF"},
      {":01837C\r\n", ReplyState::kInvalid, "an exception frame of 3 bytes, not 4"},
      {":018302007A\r\n", ReplyState::kInvalid, "an exception frame of 5 bytes, not 4"},
      {":01030C04D2FF9C00007FFF800000C8BA\r\n", ReplyState::kInvalid,
       "bad LRC: the frame says BA, its bytes give B9"},
      {":02030C04D2FF9C00007FFF800000C8B8\r\n", ReplyState::kInvalid,
       "another slave answered: 02, not 01"},
      {":01040C04D2FF9C00007FFF800000C8B8\r\n", ReplyState::kInvalid, "wrong function: 04, not 03"},
      {":01020C04D2FF9C00007FFF800000C8BA\r\n", ReplyState::kInvalid, "wrong function: 02, not 03"},
      {":01840279\r\n", ReplyState::kInvalid, "wrong function: 84, not 03"},
      {":01030A04D2FF9C00007FFF80000083\r\n", ReplyState::kInvalid, "wrong byte count: 0A, not 0C"},
      {":01030D04D2FF9C00007FFF800000C8B8\r\n", ReplyState::kInvalid,
       "wrong byte count: 0D, not 0C"},
      {":01030C04D2FF9C00007FFF800081\r\n", ReplyState::kInvalid,
       "the byte count says 12 but the frame holds 10 bytes of data"},
      {":01030C04D2FF9C00007FFF80000081\r\n", ReplyState::kInvalid,
       "the byte count says 12 but the frame holds 11 bytes of data"},
      {":01030C04D2FF9C00007FFF800000C8AA0F\r\n", ReplyState::kInvalid,
       "the byte count says 12 but the frame holds 13 bytes of data"},
      {":0103FC\r\n", ReplyState::kInvalid, "the frame is too short for a byte count: 3 bytes"},
      {":01030CF0\r\n", ReplyState::kInvalid,
       "the byte count says 12 but the frame holds 0 bytes of data"},
      {":01FF\r\n", ReplyState::kInvalid, "the frame is too short: 2 bytes"},
      {":01\r\n", ReplyState::kInvalid, "the frame is too short: 1 byte"},
      {":\r\n", ReplyState::kInvalid, "the frame is too short: 0 bytes"},
      {"\0:01030C04D2FF9C00007FFF800000C8B9\r\n"s, ReplyState::kInvalid,
       "1 byte outside the frame, ahead of its ':'"},
      {":01030C04D2FF9C00007FFF800000C8B9\r\nx", ReplyState::kInvalid,
       "1 byte outside the frame, after its CR LF"},
      {":01030C04D2FF9C00007FFF800000C8B9\r\n\r\n", ReplyState::kInvalid,
       "2 bytes outside the frame, after its CR LF"},
      {":01030C04D2FF9C00007FFF800000C8B9\r\n:01030C04D2FF9C00007FFF800000C8B9\r\n",
       ReplyState::kInvalid, "35 bytes outside the frame, after its CR LF"},
      {":01030C04D2FF9C00", ReplyState::kInvalid, "the frame is cut off: 17 bytes and no CR LF"},
      {":01030C04D2FF9C00007FFF800000C8B9\r", ReplyState::kInvalid,
       "the frame is cut off: 34 bytes and no CR LF"},
      {":01030C04D2FF9C00007FFF800000C8B9\n", ReplyState::kInvalid,
       "the frame is cut off: 34 bytes and no CR LF"},
      {":01030C04D2 F9C00007FFF800000C8B9\r\n", ReplyState::kInvalid,
       "the frame holds a character that is not a hex digit"},
      {":01030C04D2FF9C00007FFF800000C8B\r\n", ReplyState::kInvalid,
       "the frame holds an odd number of hex digits: 31"},
      {":0103X\r\n", ReplyState::kInvalid, "the frame holds a character that is not a hex digit"},
      {"garbage", ReplyState::kInvalid, "no Modbus ASCII frame in the reply: 7 bytes, no ':'"},
      {"ERR:x", ReplyState::kInvalid,
       "no Modbus ASCII frame in the reply: 5 bytes, no CR LF after a ':'"},
      {"\0:01030C04"s, ReplyState::kInvalid,
       "no Modbus ASCII frame in the reply: 10 bytes, no CR LF after a ':'"},
      {"x:y"s + kWorkedExample, ReplyState::kInvalid,
       "3 bytes outside the frame, ahead of its ':'"},
      {kWorkedExample + std::string(219, 'x'), ReplyState::kInvalid,
       "219 bytes outside the frame, after its CR LF"},
      {kWorkedExample + std::string(220, 'x'), ReplyState::kInvalid,
       "220 bytes outside the frame, after its CR LF; only the first 255 characters are kept"},
      {std::string(255, 'x'), ReplyState::kInvalid,
       "no Modbus ASCII frame in the reply: 255 bytes, no ':'; only the first 255 characters are "
       "kept"},
  };
  for (const Case& c : cases) {
    // PrintToString escapes control characters, so a failing row can be told by its CR, LF or NUL.
    SCOPED_TRACE(testing::PrintToString(c.reply));
    const record::Judgement j = JudgeReply(c.reply);
    // Compared by name, so that a failure prints the state as a word.
    EXPECT_EQ(record::StateName(j.state), record::StateName(c.state));
    // The whole text has to match, so an ok row also proves that no reason is given.
    EXPECT_EQ(j.reason, c.reason);
  }
}

// Every single byte changed in a valid answer makes it invalid or another slave's, never ok:
// the LRC or the fixed fields catch each one.
TEST(ReplyCheck, NoChangedByteOfAValidAnswerPasses) {
  const std::string valid = kWorkedExample;
  // Covers the ':' and the CR LF as well as the digits. A changed digit shifts its byte by less
  // than 0x100, so the sum no longer fits the LRC: slave 11 for 01 gives 0x557, which needs A9,
  // while the frame still says B9.
  for (size_t i = 0; i < valid.size(); ++i) {
    for (int b = 0; b < 256; ++b) {
      std::string changed = valid;
      // The byte already there would leave the answer valid.
      if (static_cast<unsigned char>(changed[i]) == b) continue;
      changed[i] = static_cast<char>(b);
      // Lower case for upper case spells the same byte.
      if (std::tolower(static_cast<unsigned char>(valid[i])) == b) continue;
      // ASSERT stops at the first byte that passes, where EXPECT could report thousands; the
      // message gives its position and new value.
      ASSERT_NE(JudgeReply(changed).state, ReplyState::kOk) << i << " " << b;
    }
  }
}

}  // namespace

// The judgement of a reply: one table of texts, each with its state and the words of its reason.
#include "record/reply_check.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using record::JudgeReply;
using record::ReplyState;
using namespace std::string_literals;

// The last two digits are the LRC, the two's complement of the byte sum: the fifteen bytes 01 to
// C8 add up to 547h, whose low byte is 47h, and 100h - 47h = B9h. With ':' and CR LF the text is
// 35 characters long.
constexpr char kWorkedExample[] = ":01030C04D2FF9C00007FFF800000C8B9\r\n";

TEST(ReplyCheck, EachFaultHasItsStateAndReason) {
  struct Case {
    // A std::string, not a char pointer, because one row begins with a NUL byte: its s suffix
    // keeps the full length, where a plain literal would end at that byte and become the empty
    // reply.
    std::string reply;
    ReplyState state;
    const char* reason;  // words the reason must hold
  };
  // Rows with a wrong field carry an LRC that fits their bytes, so the field itself has to be
  // reported: slave 02 for 01 raises the sum by one and B9 becomes B8. A new row of this kind
  // needs its LRC worked out again.
  const Case cases[] = {
      {kWorkedExample, ReplyState::kOk, ""},
      {":01030c04d2ff9c00007fff800000c8b9\r\n", ReplyState::kOk, ""},
      {"", ReplyState::kNone, "no reply from the meter within 500 ms"},
      {":0183027A\r\n", ReplyState::kException, "exception 02 (illegal data address)"},
      {":0183017B\r\n", ReplyState::kException, "exception 01 (illegal function)"},
      {":01837C\r\n", ReplyState::kInvalid, "exception frame of 3 bytes"},
      {":0183FF7D\r\n", ReplyState::kException, "exception FF"},
      {":01030C04D2FF9C00007FFF800000C8BA\r\n", ReplyState::kInvalid,
       "bad LRC: the frame says BA, its bytes give B9"},
      {":02030C04D2FF9C00007FFF800000C8B8\r\n", ReplyState::kInvalid, "another slave answered: 02"},
      {":01040C04D2FF9C00007FFF800000C8B8\r\n", ReplyState::kInvalid, "wrong function: 04"},
      {":01030A04D2FF9C00007FFF80000083\r\n", ReplyState::kInvalid, "wrong byte count: 0A"},
      {":01030C04D2FF9C00007FFF800081\r\n", ReplyState::kInvalid,
       "byte count says 12 but the frame holds 10 bytes"},
      {":0103FC\r\n", ReplyState::kInvalid, "too short for a byte count"},
      {":01FF\r\n", ReplyState::kInvalid, "too short: 2 bytes"},
      {"\0:01030C04D2FF9C00007FFF800000C8B9\r\n"s, ReplyState::kInvalid,
       "1 byte outside the frame, ahead of its ':'"},
      {":01030C04D2FF9C00007FFF800000C8B9\r\n\r\n", ReplyState::kInvalid,
       "2 bytes outside the frame, after its CR LF"},
      {":01030C04D2FF9C00007FFF800000C8B9\r\n:01030C04D2FF9C00007FFF800000C8B9\r\n",
       ReplyState::kInvalid, "35 bytes outside the frame, after its CR LF"},
      {":01030C04D2FF9C00", ReplyState::kInvalid, "cut off: 17 bytes and no CR LF"},
      {":01030C04D2FF9C00007FFF800000C8B9\r", ReplyState::kInvalid, "cut off"},
      {":01030C04D2FF9C00007FFF800000C8B9\n", ReplyState::kInvalid, "cut off"},
      {":01030C04D2 F9C00007FFF800000C8B9\r\n", ReplyState::kInvalid, "not a hex digit"},
      {":01030C04D2FF9C00007FFF800000C8B\r\n", ReplyState::kInvalid, "not a hex digit"},
      {"garbage", ReplyState::kInvalid, "no Modbus ASCII frame in the reply: 7 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.reply));
    const record::Judgement j = JudgeReply(c.reply);
    EXPECT_EQ(j.state, c.state);
    // An empty text is found in any string, so the find below would prove nothing for an ok row;
    // it takes an exact comparison.
    if (c.state == ReplyState::kOk) {
      EXPECT_EQ(j.reason, "");
    } else {
      EXPECT_NE(j.reason.find(c.reason), std::string::npos) << j.reason;
      EXPECT_EQ(j.reason.find('\n'), std::string::npos);
    }
  }
}

// Every single byte changed in a valid answer makes it invalid or another slave's, never ok:
// the LRC or the fixed fields catch each one.
TEST(ReplyCheck, NoChangedByteOfAValidAnswerPasses) {
  const std::string valid = kWorkedExample;
  for (size_t i = 0; i < valid.size(); ++i) {
    // The counter is an int because an unsigned char would wrap from 255 to 0 and never end the
    // loop.
    for (int b = 0; b < 256; ++b) {
      std::string changed = valid;
      if (static_cast<unsigned char>(changed[i]) == b) continue;
      // Replacing one hex digit by another shifts the byte sum by 1 to 15, or by 16 to 240 in the
      // high half, never by a multiple of 256, so the old LRC cannot still fit.
      changed[i] = static_cast<char>(b);
      // Lower case for upper case spells the same byte.
      if (std::tolower(static_cast<unsigned char>(valid[i])) == b) continue;
      ASSERT_NE(JudgeReply(changed).state, ReplyState::kOk) << i << " " << b;
    }
  }
}

}  // namespace

// One read of holding registers over replies that arrive on COM1 as scripted.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/comport/comport.h"
#include "core/modbus/modbus.h"
#include "core/modbus/registers.h"
#include "pc.h"

namespace spine_test {
namespace {

using namespace std::string_literals;

// Plays scripted replies to a single register read and checks what was sent, echoed and stored.
// Transact prepares the port and the registers, schedules the reply on the simulated clock, runs
// the read and collects the results in an Exchange for the tests to compare. The registers are
// core state that outlives the Pc, so they are filled afresh before the read; this stale value
// tells a register left alone from one that was cleared or overwritten.
constexpr int16_t kStale = 0x5555;
constexpr int16_t kNeighbour = 7;

struct Exchange {
  std::string console;
  std::string sent;
  std::vector<int16_t> registers;  // first to first + count - 1
  int16_t after_last;              // the register behind the requested ones
  uint64_t elapsed_us;
};

// Opens COM1, fills the registers with stale values, lets `reply` arrive 40 ms on (after the
// request has gone) and runs one transaction.
Exchange Transact(const std::string& reply, uint16_t first = 40101, uint16_t count = 6) {
  Pc pc;
  ComOpen(0x1A, 0, 12);
  // Covers 40101 to 40161, the largest block read here. The neighbour is set afterwards because it
  // can lie inside that range, as 40107 does for six registers.
  for (uint32_t r = 40101; r < 40101u + 61; ++r) SetRegister(static_cast<uint16_t>(r), kStale);
  SetRegister(static_cast<uint16_t>(first + count), kNeighbour);
  // The request's 17 characters of 10 bits take about 17.7 ms at 9600 bit/s, so it is out well
  // before the reply starts.
  pc.m.ArriveText(reply, pc.m.clock.now_us + 40'000);
  const uint64_t start = pc.m.clock.now_us;
  const auto ended = pc.m.Guarded([&] { ReadHoldingRegisters(1, first, count); });
  EXPECT_FALSE(ended.has_value());
  ComClose();
  Exchange x{pc.m.console, pc.m.far_end_received(), {}, 0, pc.m.clock.now_us - start};
  for (uint16_t i = 0; i < count; ++i) {
    x.registers.push_back(RegisterValue(static_cast<uint16_t>(first + i)));
  }
  x.after_last = RegisterValue(static_cast<uint16_t>(first + count));
  return x;
}

const std::vector<int16_t> kWorkedValues = {1234, -100, 0, 32767, -32768, 200};
const std::vector<int16_t> kZeros(6, 0);

struct ReplyCase {
  const char* name;
  std::string reply;
  std::vector<int16_t> registers;
  std::string echo;  // behind "- response: "
};

class ReplyFixtures : public testing::TestWithParam<ReplyCase> {};

TEST_P(ReplyFixtures, RegistersComeFromTheirPositionsAndTheEchoDropsTheLastTwo) {
  const ReplyCase& c = GetParam();
  const Exchange x = Transact(c.reply);
  EXPECT_EQ(x.sent, ":01030064000692\r\n");
  // The two dropped characters are normally the CR LF; a reply of one character is echoed whole.
  EXPECT_EQ(x.console, "- request:  :01030064000692\r\n- response: " + c.echo + "\r\n");
  EXPECT_EQ(x.registers, c.registers);
  EXPECT_EQ(x.after_last, kNeighbour);
}

// Fields go by position: the first is characters 7 to 10, counted from 0, and one that is not four
// hex digits gives 0. The stray X moves everything by one, so the first field is C04D, or -16307,
// instead of 04D2. The exception reply has 7A CR LF there and gives 0. Another slave's address
// does not stop the values from being stored. The s suffix keeps the bytes behind a NUL in the
// literal.
INSTANTIATE_TEST_SUITE_P(
    Replies, ReplyFixtures,
    testing::Values(ReplyCase{"WorkedExample", ":01030C04D2FF9C00007FFF800000C8B9\r\n",
                              kWorkedValues, ":01030C04D2FF9C00007FFF800000C8B9"},
                    ReplyCase{"StrayCharacterShiftsEveryField",
                              "X:01030C04D2FF9C00007FFF800000C8B9\r\n",
                              {-16307, 12281, -16384, 2047, -2048, 12},
                              "X:01030C04D2FF9C00007FFF800000C8B9"},
                    ReplyCase{"ExceptionReply", ":0183027A\r\n", kZeros, ":0183027A"},
                    ReplyCase{"NonHexFieldsReadAsZero",
                              ":01030C04D212 412G4-123800000C8B9\r\n",
                              {1234, 0, 0, 0, -32768, 200},
                              ":01030C04D212 412G4-123800000C8B9"},
                    ReplyCase{"Empty", "", kZeros, ""}, ReplyCase{"OneCharacter", ":", kZeros, ":"},
                    ReplyCase{"TwoCharacters", "\r\n", kZeros, ""},
                    ReplyCase{"LowerCaseHex", ":01030c04d2ff9c00007fff800000c8b9\r\n",
                              kWorkedValues, ":01030c04d2ff9c00007fff800000c8b9"},
                    ReplyCase{"AnotherSlave", ":02030C04D2FF9C00007FFF800000C8B8\r\n",
                              kWorkedValues, ":02030C04D2FF9C00007FFF800000C8B8"},
                    ReplyCase{"ControlBytesAreEscaped", ":01\x1B]0;pwn\x07\\\x7F\xFFz\r\n"s, kZeros,
                              R"(:01\x1B]0;pwn\x07\\\x7F\xFFz)"},
                    ReplyCase{"NulBytes",
                              ":01030C04D2\0\0\r\n"s,
                              {1234, 0, 0, 0, 0, 0},
                              R"(:01030C04D2\x00\x00)"}),
    [](const testing::TestParamInfo<ReplyCase>& p) { return p.param.name; });

// The reply has 7 characters of header, 61 fields of 4, two checksum digits and CR LF: 7 + 244 + 4
// = 255. The label "- response: " takes 12 of the line's 255, which leaves 243 for the echo.
TEST(ReadHoldingRegisters, SixtyOneRegistersFillAWholeTextAndTheEchoKeeps255Characters) {
  std::string reply = ":01037A";
  std::vector<int16_t> values;
  for (int i = 0; i < 61; ++i) {
    // The sum can pass 16 bits and wraps: i = 59 gives 60239 + 32768 = 93007, stored as 27471.
    const auto v = static_cast<uint16_t>(i * 1021 + 0x8000 * (i % 2));
    char field[5];
    std::snprintf(field, sizeof field, "%04X", v);
    reply += field;
    values.push_back(static_cast<int16_t>(v));
  }
  reply += "00\r\n";
  ASSERT_EQ(reply.size(), 255u);
  const Exchange x = Transact(reply, 40101, 61);
  EXPECT_EQ(x.sent, ":01030064003d5b\r\n");
  EXPECT_EQ(x.registers, values);
  const std::vector<std::string> lines = Lines(x.console);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "- response: " + reply.substr(0, 243));
}

TEST(ReadHoldingRegisters, FirstRegister40000DoesNothingAtAll) {
  const Exchange x = Transact(":01030C04D2FF9C00007FFF800000C8B9\r\n", 40000, 6);
  EXPECT_EQ(x.console, "");
  EXPECT_EQ(x.sent, "");
  EXPECT_LT(x.elapsed_us, 1000u);  // no wait for a reply
  // Nothing was cleared; the core's state outlives the machine until the next start-up.
  EXPECT_EQ(x.after_last, kNeighbour);
  EXPECT_EQ(RegisterValue(40101), kStale);
}

}  // namespace
}  // namespace spine_test

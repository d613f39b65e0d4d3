// The fault scenarios, each by the trait that the master has to cope with.
#include <gtest/gtest.h>

#include <set>

#include "line.h"

namespace meter::test {
namespace {

using namespace std::literals;

constexpr uint64_t kWaitUs = 500'000;

// The master's 500 ms wait starts when it hands the LF to the UART, which is when the CR
// before it starts on the line.
uint64_t WaitEnd(uint64_t lf_arrived_us) {
  // An LF that arrived at 17714 us started at 16672 and its CR at 15630, so the wait ends at
  // 515630 us.
  return lf_arrived_us - 2 * kCharUs + kWaitUs;
}

// Plays the whole request into a fresh meter and hands it back with its output still queued;
// `lf_at` receives the LF's arrival time, which the timing checks count from.
Meter RunScenario(Scenario scenario, uint64_t& lf_at, uint32_t seed = 1) {
  Settings settings = WorkedExample();
  settings.scenario = scenario;
  settings.seed = seed;
  Meter meter(settings);
  lf_at = SendText(meter, kRequest);
  return meter;
}

struct Reply {
  Scenario scenario;
  std::string_view text;  // empty: silence
};

void PrintTo(const Reply& r, std::ostream* os) {
  *os << ScenarioName(r.scenario);
}

class ReplyText : public testing::TestWithParam<Reply> {};

TEST_P(ReplyText, StartsAfterTheTurnaround) {
  uint64_t lf_at = 0;
  Meter meter = RunScenario(GetParam().scenario, lf_at);
  auto sent = Transmit(meter);
  EXPECT_EQ(TextOf(sent), GetParam().text);
  // A silent scenario leaves `sent` empty, where front() would be undefined.
  if (!sent.empty()) {
    // RunScenario leaves the turnaround at its default, so a default Settings gives the expected
    // delay.
    EXPECT_EQ(sent.front().start_us, lf_at + Settings{}.turnaround_us);
  }
  EXPECT_FALSE(meter.HasOutput());
}

INSTANTIATE_TEST_SUITE_P(
    Meter, ReplyText,
    testing::Values(Reply{Scenario::kNormal, kReply}, Reply{Scenario::kSilent, ""},
                    Reply{Scenario::kOtherSlave, ":02030C04D2FF9C00007FFF800000C8B8\r\n"},
                    Reply{Scenario::kBadLrc, ":01030C04D2FF9C00007FFF800000C8BA\r\n"},
                    Reply{Scenario::kException, ":0183027A\r\n"},
                    Reply{Scenario::kTruncated, kReply.substr(0, 20)},
                    Reply{Scenario::kWrongFormat, kReply}),
    [](const auto& test) {
      std::string name(ScenarioName(test.param.scenario));
      // gtest allows no hyphen in a parameter's name: "wrong-format" becomes "wrongformat".
      std::erase(name, '-');
      return name;
    });

TEST(Scenario, ExceptionAnswersEveryFunction) {
  Settings settings;
  settings.scenario = Scenario::kException;
  Meter meter(settings);
  SendText(meter, ":01040064000691\r\n");
  // The function comes back with its top bit set, 04h as 84h; 01h + 84h + 02h = 87h gives the LRC
  // 79h.
  EXPECT_EQ(TextOf(Transmit(meter)), ":01840279\r\n");
}

TEST(Scenario, OnlyWrongFormatChangesTheLine) {
  for (Scenario s : AllScenarios()) {
    Settings settings;
    settings.scenario = s;
    const hw::LineFormat line = Meter(settings).LineFormat();
    const bool wrong = s == Scenario::kWrongFormat;
    EXPECT_EQ(line.BitRate(), 9600u) << ScenarioName(s);
    EXPECT_EQ(line.data_bits, wrong ? 8 : 7) << ScenarioName(s);
    EXPECT_EQ(line.parity, wrong ? hw::Parity::kNone : hw::Parity::kEven) << ScenarioName(s);
    // Two half bits are one stop bit, so 7E1 and 8N1 both take 10 bits a character and kCharUs
    // holds for either.
    EXPECT_EQ(line.stop_half_bits, 2) << ScenarioName(s);
  }
}

TEST(Scenario, LateReplyIsCutByTheWait) {
  uint64_t lf_at = 0;
  Meter meter = RunScenario(Scenario::kLate, lf_at);
  auto sent = Transmit(meter);
  ASSERT_EQ(TextOf(sent), kReply);
  auto in_time = std::count_if(sent.begin(), sent.end(),
                               [&](const Sent& s) { return s.end_us <= WaitEnd(lf_at); });
  // Of the 35 characters only some may end inside the wait: the lower bound rules out a reply
  // wholly too late, the upper one a reply that nearly fits.
  EXPECT_GE(in_time, 15);
  EXPECT_LE(in_time, 20);
}

TEST(Scenario, SlowReplyHasGapsYetEndsWithinTheWait) {
  uint64_t lf_at = 0;
  Meter meter = RunScenario(Scenario::kSlow, lf_at);
  auto sent = Transmit(meter);
  ASSERT_EQ(TextOf(sent), kReply);
  for (size_t i = 1; i < sent.size(); ++i) {
    // 1 us for this line's character time, 1042 us against the exact 1041.67 us.
    EXPECT_GE(sent[i].start_us - sent[i - 1].end_us, 10'000u - 1) << i;
  }
  // The 34 gaps of about 10 ms and 35 characters take some 376 ms, which leaves room within the
  // 500 ms.
  EXPECT_LE(sent.back().end_us, WaitEnd(lf_at));
}

TEST(Scenario, ChatterPutsAStrayByteOnTheLineAtTheRequestsStart) {
  Settings settings = WorkedExample();
  settings.scenario = Scenario::kChatter;
  Meter meter(settings);
  const uint64_t colon_at = SendText(meter, ":");
  ASSERT_TRUE(meter.HasOutput());
  EXPECT_EQ(meter.NextOutputTime(), colon_at);
  // Continues from the colon's arrival, so the request stays one unbroken run of characters.
  SendText(meter, kRequest.substr(1), colon_at);
  // The s suffix keeps the NUL as a one-character string; a plain literal would convert to an
  // empty one.
  EXPECT_EQ(TextOf(Transmit(meter)), "\x00"s + std::string(kReply));
}

TEST(Scenario, GarbageIsSevenBitAndFollowsTheSeed) {
  auto garbage = [](uint32_t seed) {
    uint64_t lf_at = 0;
    Meter meter = RunScenario(Scenario::kGarbage, lf_at, seed);
    return TextOf(Transmit(meter));
  };
  const std::string text = garbage(1);
  EXPECT_EQ(text.size(), kReply.size());
  // The cast matters where char is signed: a byte from 80h up would be negative and pass.
  for (char c : text) EXPECT_LT(static_cast<uint8_t>(c), 0x80);
  EXPECT_NE(text, kReply);
  EXPECT_EQ(garbage(1), text);
  EXPECT_NE(garbage(2), text);
  EXPECT_EQ(garbage(0).size(), kReply.size());
}

TEST(Scenario, FloodRepeatsTheReplyWithoutEnd) {
  uint64_t lf_at = 0;
  Meter meter = RunScenario(Scenario::kFlood, lf_at);
  // 300 replies of 35 characters are 10500 bytes, a whole number of replies, so each slice below
  // is complete. The limit also ends Transmit, since this output never runs out.
  const size_t many = 300 * kReply.size();  // more than the 8192-byte ring holds
  const std::string text = TextOf(Transmit(meter, many));
  ASSERT_EQ(text.size(), many);
  for (size_t i = 0; i < many; i += kReply.size()) {
    ASSERT_EQ(text.substr(i, kReply.size()), kReply) << i;
  }
  EXPECT_TRUE(meter.HasOutput());
}

TEST(Scenario, NamesRoundTrip) {
  std::set<std::string_view> names;
  for (Scenario s : AllScenarios()) {
    names.insert(ScenarioName(s));
    EXPECT_EQ(ParseScenario(ScenarioName(s)), s);
  }
  // The set drops duplicates, so equal sizes mean that no two scenarios share a name.
  EXPECT_EQ(names.size(), AllScenarios().size());
  EXPECT_TRUE(names.contains("wrong-format"));
  EXPECT_FALSE(ParseScenario("Normal").has_value());
  EXPECT_FALSE(ParseScenario("").has_value());
}

}  // namespace
}  // namespace meter::test

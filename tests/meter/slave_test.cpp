// The meter as a Modbus ASCII slave on a clean line: framing, function 3 and its exceptions.
#include <gtest/gtest.h>

#include <cctype>

#include "line.h"

namespace meter::test {
namespace {

using namespace std::literals;

// Requests go in as timed characters and the meter's whole output is compared with the exact reply
// text, or with nothing where a slave must stay silent. The first test also fixes the timing and
// the on_frame log; the Answers table covers single requests, each on a new meter holding the
// worked example's registers. The last two check the slave address and that a bad frame leaves no
// state behind to spoil the next one.
TEST(Slave, AnswersTheWorkedExampleAfterItsTurnaround) {
  Settings settings = WorkedExample();
  settings.turnaround_us = 7000;
  Meter meter(settings);
  std::vector<std::string> log;
  // Set before any character is sent, or the request would be missing from the log. Frames are
  // reported without their CR LF.
  meter.on_frame = [&](std::string_view dir, std::string_view frame) {
    log.push_back(std::string(dir) + " " + std::string(frame));
  };

  const uint64_t lf_at = SendText(meter, kRequest, 1000);
  ASSERT_TRUE(meter.HasOutput());
  EXPECT_EQ(meter.NextOutputTime(), lf_at + 7000);
  auto sent = Transmit(meter);
  EXPECT_EQ(TextOf(sent), kReply);
  EXPECT_EQ(sent.front().start_us, lf_at + 7000);
  // Sent from 1000, the LF arrives at 18714; the reply starts at 25714 and its 35 characters take
  // 36470 us, ending at 62184.
  EXPECT_EQ(sent.back().end_us, lf_at + 7000 + kReply.size() * kCharUs);  // back to back
  EXPECT_FALSE(meter.HasOutput());
  EXPECT_EQ(log, (std::vector<std::string>{"rx :01030064000692",
                                           "tx :01030C04D2FF9C00007FFF800000C8B9"}));
}

struct Exchange {
  const char* what;
  std::string_view request;
  std::string_view reply;  // empty: silence
};

void PrintTo(const Exchange& e, std::ostream* os) {
  *os << e.what;
}

class Answers : public testing::TestWithParam<Exchange> {};

TEST_P(Answers, AsADeviceDoes) {
  Meter meter(WorkedExample());
  SendText(meter, GetParam().request);
  EXPECT_EQ(TextOf(Transmit(meter)), GetParam().reply) << GetParam().what;
}

// The map is the six registers 64h to 69h, so 69h with quantity 2 runs one past it (exception 02).
// FFFFh plus 2 would wrap to 1 in 16 bits and must still be refused. Address 0 with quantity 200
// breaks both rules, and exception 03 shows which is tested first. The silent rows with a wrong
// address carry a correct LRC, so the address alone silences them. ":00" has a valid LRC over no
// bytes at all.
INSTANTIATE_TEST_SUITE_P(
    Meter, Answers,
    testing::Values(
        Exchange{"first register", ":01030064000197\r\n", ":01030204D224\r\n"},
        Exchange{"last two registers", ":01030068000292\r\n", ":010304800000C8B0\r\n"},
        Exchange{"lower-case digits", ":01030064007e1a\r\n", ":01830379\r\n"},
        Exchange{"below the map", ":01030063000198\r\n", ":0183027A\r\n"},
        Exchange{"past the map's end", ":01030069000291\r\n", ":0183027A\r\n"},
        Exchange{"start wraps past FFFFh", ":0103FFFF0002FC\r\n", ":0183027A\r\n"},
        Exchange{"quantity 0", ":01030064000098\r\n", ":01830379\r\n"},
        Exchange{"quantity 126", ":01030064007E1A\r\n", ":01830379\r\n"},
        Exchange{"quantity checked before address", ":0103000000C834\r\n", ":01830379\r\n"},
        Exchange{"request too short", ":010300640098\r\n", ":01830379\r\n"},
        Exchange{"function 4", ":01040064000691\r\n", ":0184017A\r\n"},
        Exchange{"function 6", ":01060064000194\r\n", ":01860178\r\n"},
        Exchange{"junk before ':'", "\x00zz\r\n01:01030064000197\r\n"sv, ":01030204D224\r\n"},
        Exchange{"':' restarts a frame", ":0103:01030064000197\r\n", ":01030204D224\r\n"},
        Exchange{"wrong LRC", ":01030064000693\r\n", ""},
        Exchange{"another slave", ":02030064000691\r\n", ""},
        Exchange{"broadcast", ":00030064000693\r\n", ""},
        Exchange{"odd digit count", ":010300640006920\r\n", ""},
        Exchange{"non-hex digit", ":01030064G00692\r\n", ""},
        Exchange{"LF without CR", ":01030064000692\n", ""},
        Exchange{"no line end", ":01030064000692", ""},
        Exchange{"nothing but an LRC", ":00\r\n", ""}),
    [](const auto& test) {
      std::string name;
      for (const char* c = test.param.what; *c != '\0'; ++c) {
        // Keeps only what GoogleTest allows in a name ("quantity 0" becomes "quantity0"), so two
        // descriptions must differ in more than punctuation or spaces. The cast is needed because
        // isalnum is undefined for negative values other than EOF.
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
      }
      return name;
    });

TEST(Slave, AnswersAtItsOwnAddressOnly) {
  Settings settings = WorkedExample();
  settings.slave = 0x11;
  Meter meter(settings);
  SendText(meter, kRequest);
  EXPECT_FALSE(meter.HasOutput());
  // The same request for address 11h: the address adds 10h to the sum, so the LRC falls from 92h
  // to 82h.
  SendText(meter, ":11030064000682\r\n");
  EXPECT_EQ(TextOf(Transmit(meter)), ":11030C04D2FF9C00007FFF800000C8A9\r\n");
}

// A spoilt or overlong frame gets no answer, and the next good frame is answered.
TEST(Slave, RecoversAfterABadFrame) {
  struct Case {
    const char* what;
    std::string bad;
    size_t bad_index;
  };
  // The padded zeros leave the sum at 01h + 03h, so FCh is a correct LRC and length is the only
  // reason for silence. npos matches no index, so that case carries no line error.
  const Case cases[] = {
      {"line error in the body", std::string(kRequest), 5},
      {"line error on the LF", std::string(kRequest), kRequest.size() - 1},
      {"line error on the ':'", std::string(kRequest), 0},
      // A well-formed function 3 request padded past the longest frame.
      {"overlong frame", ":0103" + std::string(600, '0') + "FC\r\n", std::string::npos},
  };
  for (const Case& c : cases) {
    Meter meter(WorkedExample());
    uint64_t t = SendText(meter, c.bad, 0, c.bad_index);
    EXPECT_FALSE(meter.HasOutput()) << c.what;
    // Starts where the bad frame ended, on the same meter, so anything left over from that frame
    // would show in this reply.
    SendText(meter, kRequest, t);
    EXPECT_EQ(TextOf(Transmit(meter)), kReply) << c.what;
  }
}

}  // namespace
}  // namespace meter::test

#include "hw/wire.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "hw/line_format.h"

namespace {

using hw::LineFormat;

// The receiver's errors as the 8250's LSR bits: parity 04h, framing 08h, break 10h.
constexpr uint8_t kParityError = 0x04;
constexpr uint8_t kFramingError = 0x08;
constexpr uint8_t kBreak = 0x10;

const LineFormat k7E1 = LineFormat::FromLcr(0x1A, 12);
const LineFormat k8N1 = LineFormat::FromLcr(0x03, 12);

// Sends `bytes` back to back from t = 10 us, each start at whole microseconds as a UART
// driven by the bus clock has it, and decodes everything with `rx`.
std::vector<hw::Received> Carry(const std::vector<uint8_t>& bytes, const LineFormat& tx,
                                const LineFormat& rx) {
  hw::Wire wire;
  uint64_t t = 10;
  for (uint8_t b : bytes) {
    wire.Send(b, tx, t);
    t += tx.CharUs();
  }
  hw::LineReceiver receiver;
  std::vector<hw::Received> out;
  while (receiver.NextUs(wire, rx) != hw::kNever) {
    while (auto c = receiver.Take(wire, rx, receiver.NextUs(wire, rx))) out.push_back(*c);
  }
  return out;
}

std::vector<uint8_t> Bytes(const std::string& s) {
  return {s.begin(), s.end()};
}

TEST(Wire, SameFormatCarriesEveryByteUnchanged) {
  const LineFormat formats[] = {k7E1, k8N1, LineFormat::FromLcr(0x0F, 3),  // 8O2 at 38400
                                LineFormat::FromLcr(0x2C, 1),              // 5 bits, mark parity
                                LineFormat::FromLcr(0x3E, 384)};           // 7 bits, space parity
  for (const LineFormat& f : formats) {
    std::vector<uint8_t> all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<uint8_t>(b));
    const auto got = Carry(all, f, f);
    ASSERT_EQ(got.size(), all.size()) << int{f.data_bits} << " bits, divisor " << f.divisor;
    for (size_t i = 0; i < all.size(); ++i) {
      EXPECT_EQ(got[i].byte, all[i] & ((1u << f.data_bits) - 1)) << i;
      EXPECT_EQ(got[i].errors, 0) << i;
    }
  }
}

TEST(Wire, DataReadyAtTheMiddleOfTheStopBit) {
  const auto got = Carry({'U'}, k7E1, k7E1);
  ASSERT_EQ(got.size(), 1u);
  // Start edge at 10 us; the stop bit's middle is 9.5 bits of 104.17 us later.
  EXPECT_EQ(got[0].stop_sample_us, 10u + 990);  // 989.6 rounded up
  EXPECT_EQ(got[0].end_us, 10u + 1042);
}

TEST(Wire, A7E1ReceiverReads8N1CharactersWithParityErrorsWhereTheOnesAreOdd) {
  const std::string text = ":01030C04D2FF9C";
  const auto got = Carry(Bytes(text), k8N1, k7E1);
  ASSERT_EQ(got.size(), text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<uint8_t>(text[i]);
    EXPECT_EQ(got[i].byte, c) << i;
    // Bit 7 (0 in ASCII) is taken as the parity bit.
    EXPECT_EQ(got[i].errors, (std::popcount(c) & 1) != 0 ? kParityError : 0) << i;
  }
}

TEST(Wire, An8N1ReceiverReads7E1CharactersWithTheParityBitAsBit7) {
  const std::string text = ":01030064000692\r\n";
  const auto got = Carry(Bytes(text), k7E1, k8N1);
  ASSERT_EQ(got.size(), text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<uint8_t>(text[i]);
    EXPECT_EQ(got[i].byte, c | ((std::popcount(c) & 1) << 7)) << i;
    EXPECT_EQ(got[i].errors, 0) << i;
  }
}

TEST(Wire, AReceiverAtAnotherDivisorGetsWrongBytesAndFramingErrors) {
  const std::string text = ":01030064000692\r\n";
  for (uint16_t divisor : {uint16_t{6}, uint16_t{24}, uint16_t{13}}) {
    const auto got = Carry(Bytes(text), k7E1, LineFormat::FromLcr(0x1A, divisor));
    std::string bytes;
    int framing = 0;
    for (const auto& c : got) {
      bytes += static_cast<char>(c.byte);
      if ((c.errors & kFramingError) != 0) ++framing;
    }
    EXPECT_NE(bytes, text) << "divisor " << divisor;
    EXPECT_GT(framing, 0) << "divisor " << divisor;
  }
}

TEST(Wire, SpaceThroughTheStopBitIsABreak) {
  // A zero byte at 9600 holds the line space for 9 bits; a 19200 receiver samples its stop
  // bit inside that time.
  const auto got = Carry({0x00}, k8N1, LineFormat::FromLcr(0x03, 6));
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got[0].byte, 0x00);
  EXPECT_EQ(got[0].errors, kFramingError | kBreak);
}

// A stretch of the line: characters in one format, `gap_us` of idle line after each.
struct Stretch {
  LineFormat format;
  std::vector<uint8_t> bytes;
  uint64_t gap_us;
};

struct SharedFormatCase {
  const char* name;
  LineFormat rx;
  std::vector<Stretch> line;
  uint64_t poll_us;  // 0: the receiver is asked at its own decision times
};

using Reception = std::tuple<int, int, uint64_t, uint64_t>;  // byte, errors, DR time, end

// The receptions of the case's line. `as_sent`: each character goes on the wire only when
// its start bit begins, and before that the receiver acts at each decision time it announces,
// as the simulated PC's timetable drives it; otherwise the wire holds the whole line from the
// start.
std::vector<Reception> Receive(const SharedFormatCase& c, bool bit_by_bit, bool as_sent) {
  hw::Wire wire;
  hw::LineReceiver receiver(bit_by_bit);
  std::vector<Reception> out;
  const auto take = [&](uint64_t until) {
    while (auto r = receiver.Take(wire, c.rx, until)) {
      out.emplace_back(r->byte, r->errors, r->stop_sample_us, r->end_us);
    }
  };
  uint64_t t = 7;
  for (const Stretch& s : c.line) {
    for (uint8_t b : s.bytes) {
      while (as_sent && receiver.NextUs(wire, c.rx) < t) take(receiver.NextUs(wire, c.rx));
      wire.Send(b, s.format, t);
      t += s.format.CharUs() + s.gap_us;
    }
  }
  if (c.poll_us == 0) {
    while (receiver.NextUs(wire, c.rx) != hw::kNever) take(receiver.NextUs(wire, c.rx));
  } else {
    for (uint64_t until = 0; until < t + 2 * c.rx.CharUs(); until += c.poll_us) take(until);
  }
  return out;
}

std::vector<uint8_t> AllBytes() {
  std::vector<uint8_t> all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<uint8_t>(b));
  return all;
}

// A character that starts where the receiver hunts and shares its format is taken whole; the
// receptions (bytes, errors, the times of DR and of the stop bit's end) are those of sampling
// it bit by bit, also where the line changes format and the receiver falls out of step, and
// whether the line is fed as it is sent or lies on the wire from the start.
TEST(Wire, CharactersInTheReceiversFormatComeWholeAsBitByBit) {
  const LineFormat k8O2 = LineFormat::FromLcr(0x0F, 3);
  const LineFormat k5Mark = LineFormat::FromLcr(0x2C, 1);     // 1.5 stop bits, 115200
  const LineFormat k7Space = LineFormat::FromLcr(0x3E, 384);  // 2 stop bits, 300
  const LineFormat k8E1Slowest = LineFormat::FromLcr(0x1B, 0);
  const LineFormat k8N1At19200 = LineFormat::FromLcr(0x03, 6);
  const std::vector<uint8_t> reply = Bytes(":01030C04D2FF9C00007FFF800000C8B9\r\n");
  const SharedFormatCase cases[] = {
      {"7E1 back to back", k7E1, {{k7E1, AllBytes(), 0}}, 0},
      {"8N1 with gaps", k8N1, {{k8N1, AllBytes(), 37}}, 0},
      {"8O2 at 38400", k8O2, {{k8O2, AllBytes(), 1}}, 0},
      {"5 bits, mark parity", k5Mark, {{k5Mark, AllBytes(), 0}}, 0},
      {"7 bits, space parity", k7Space, {{k7Space, reply, 5}}, 0},
      {"divisor 65536", k8E1Slowest, {{k8E1Slowest, {0x00, 0xFF, 0x55}, 0}}, 0},
      {"polled every 13 us", k7E1, {{k7E1, reply, 0}}, 13},
      {"polled every 3 ms", k7E1, {{k7E1, reply, 3}}, 3000},
      {"other formats between",
       k7E1,
       {{k7E1, reply, 0},
        {k8N1, reply, 0},
        {k7E1, reply, 0},
        {k8N1At19200, reply, 0},
        {k7E1, reply, 0},
        {k8O2, AllBytes(), 0},
        {k7E1, reply, 0}},
       0},
      {"a faster sender, then the receiver's own",
       k8N1,
       {{k8N1At19200, AllBytes(), 0}, {k8N1, AllBytes(), 0}},
       7},
      // The receiver's stop bit falls inside a zero byte, where the line falls no more.
      {"a slower sender, then the receiver's own",
       k8N1At19200,
       {{k8N1, {0x00, 0x00, 0x41}, 300}, {k8N1At19200, reply, 0}},
       0},
  };
  for (const SharedFormatCase& c : cases) {
    const std::vector<Reception> bits = Receive(c, true, false);
    EXPECT_FALSE(bits.empty()) << c.name;
    EXPECT_EQ(Receive(c, false, false), bits) << c.name;
    EXPECT_EQ(Receive(c, false, true), bits) << c.name << ", as sent";
  }
}

}  // namespace

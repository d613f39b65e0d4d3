#include "hw/wire.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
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

}  // namespace

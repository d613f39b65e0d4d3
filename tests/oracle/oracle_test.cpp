/*
 * Pins the oracle's functions to literal results, so that tests which compare the program with the
 * oracle rest on something checked separately. One worked reply is followed through the whole
 * report; the other tests take one stage at a time: field extraction, echo escaping, scaling and
 * the choice of received bytes. The inputs sit mostly at limits, where an error of one character,
 * raw step or microsecond changes the result.
 */
#include "oracle.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using oracle::Quantity;

// The six fields 04D2, FF9C, 0000, 7FFF, 8000 and 00C8 cover a plain value, a negative, zero and
// both ends of the signed range.
constexpr char kWorkedReply[] = ":01030C04D2FF9C00007FFF800000C8B9\r\n";

TEST(OracleReport, WorkedExampleLineByLine) {
  const std::vector<std::string> expected = {
      "Get measured data from old DATCON DT510 power meter device:\r\n",
      "- RS-232:   COM1, 9600 bps, 7E1\r\n",
      "- ModBUS:   SlaveID: 1, Holding registers: 100-105\r\n",
      "- request:  :01030064000692\r\n",
      "- response: :01030C04D2FF9C00007FFF800000C8B9\r\n",
      "- raw values:\r\n",
      "  Register #40101: 1234\r\n",
      "  Register #40102: -100\r\n",
      "  Register #40103: 0\r\n",
      "  Register #40104: 32767\r\n",
      "  Register #40105: -32768\r\n",
      "  Register #40106: 200\r\n",
      "- real values:\r\n",
      "  P:     112.98 W\r\n",
      "  Q:     -9.16 VAr\r\n",
      "  S:     0.00 VA\r\n",
      "  Urms:  367.70 V\r\n",
      "  Irms:  -8.16 A\r\n",
      "  cosFi: 0.01\r\n"};
  EXPECT_EQ(oracle::ExpectedLines(kWorkedReply), expected);
}

TEST(OracleRegisters, FieldsByPosition) {
  // The extra leading 'x' shifts the fields by one character, so the first reads C04D, or -16307:
  // position counts, not the colon. In the row with mixed faults, a space, a 'G' and a '-' each
  // zero just their own field, and the last field has three digits left. The NUL row needs its
  // explicit length of 15, since a plain literal would end at the first NUL.
  const struct {
    std::string text;
    oracle::RegisterValues registers;
  } cases[] = {
      {kWorkedReply, {1234, -100, 0, 32767, -32768, 200}},
      {":01030c04d2ff9c00007fff800000c8b9\r\n", {1234, -100, 0, 32767, -32768, 200}},
      {"x:01030C04D2FF9C00007FFF800000C8B9\r\n", {-16307, 0x2FF9, -16384, 0x07FF, -2048, 0x000C}},
      {":0183027A\r\n", {0, 0, 0, 0, 0, 0}},
      {":01030C12 412G4-123FFFF0001000", {0, 0, 0, -1, 1, 0}},
      {":01030C04D2FF9", {1234, 0, 0, 0, 0, 0}},
      {"", {0, 0, 0, 0, 0, 0}},
      {":", {0, 0, 0, 0, 0, 0}},
      {std::string(":01030C\0\0\0\0ffff", 15), {0, -1, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(oracle::ExpectedRegisters(c.text), c.registers) << c.text;
  }
}

TEST(OracleEcho, LastTwoDroppedAndUnprintablesEscaped) {
  // The last two characters go whatever they are, as "AB" and the "zz" row show, while a single
  // "A" stays. Space and '~' are the outermost bytes shown unescaped.
  const struct {
    std::string text, echo;
  } cases[] = {
      {"", ""},
      {"A", "A"},
      {"AB", ""},
      {":0183027A\r\n", ":0183027A"},
      {"\x1b[2J\\ok\x7f\xff\r\n", "\\x1B[2J\\\\ok\\x7F\\xFF"},
      {std::string("\0\x1f ~zz", 6), "\\x00\\x1F ~"},
  };
  for (const auto& c : cases) EXPECT_EQ(oracle::EscapedEcho(c.text), c.echo) << c.text;
}

TEST(OracleEcho, LineKeepsOnlyWholeEscapesUnderTheLimit) {
  const std::string text(255, '\x01');
  // Index 4 is the echo line, after the title and the three connection lines.
  const std::string line = oracle::ExpectedLines(text)[4];
  EXPECT_EQ(line.substr(0, 16), "- response: \\x01");
  // 243 characters after the label: 60 escapes of four fit, the 61st would not.
  EXPECT_EQ(line.size(), 12u + 240u + 2u);
  // The 60th escape starts at 12 + 59 * 4 = 248 and is followed directly by the line end.
  EXPECT_EQ(line.substr(248), "\\x01\r\n");
  // A plain byte still fills the last place.
  const std::string plain(242, 'a');
  // Label and plain text fill 254 places; the backslash needs two, which would make 256, so it is
  // left out whole.
  EXPECT_EQ(oracle::EchoLine(plain + "\\" + "\r\n"), "- response: " + plain);
  EXPECT_EQ(oracle::EchoLine(plain + "bc\r\n"), "- response: " + plain + "b");
}

TEST(OracleEngineering, PrintedValuesAtTheEdges) {
  const struct {
    int16_t raw;
    // -32768 goes one step past full scale, hence 3000.09. Raw 20 and 21 straddle half a hundredth
    // of an ampere (0.00498 and 0.00523), as 163 and 164 do for cosFi.
    const char *power, *voltage, *current, *cosfi;
  } cases[] = {{32767, "3000.00", "367.70", "8.16", "1.00"},
               {-32768, "-3000.09", "-367.71", "-8.16", "-1.00"},
               {16384, "1500.05", "183.86", "4.08", "0.50"},
               {1, "0.09", "0.01", "0.00", "0.00"},
               {-1, "-0.09", "-0.01", "-0.00", "-0.00"},
               {0, "0.00", "0.00", "0.00", "0.00"},
               {20, "1.83", "0.22", "0.00", "0.00"},
               {21, "1.92", "0.24", "0.01", "0.00"},
               {-21, "-1.92", "-0.24", "-0.01", "-0.00"},
               {163, "14.92", "1.83", "0.04", "0.00"},
               {164, "15.02", "1.84", "0.04", "0.01"},
               {-164, "-15.02", "-1.84", "-0.04", "-0.01"}};
  for (const auto& c : cases) {
    EXPECT_EQ(oracle::EngineeringText(Quantity::kPower, c.raw), c.power) << c.raw;
    EXPECT_EQ(oracle::EngineeringText(Quantity::kVoltage, c.raw), c.voltage) << c.raw;
    EXPECT_EQ(oracle::EngineeringText(Quantity::kCurrent, c.raw), c.current) << c.raw;
    EXPECT_EQ(oracle::EngineeringText(Quantity::kCosFi, c.raw), c.cosfi) << c.raw;
  }
}

TEST(OracleArrivals, WindowAndRing) {
  // The opening time itself is outside the window and the drain time inside, so 'b' is dropped and
  // 'd' kept.
  const oracle::Window window{1000, 501000};
  std::vector<oracle::Arrival> arrivals = {
      {999, 'a'}, {1000, 'b'}, {1001, 'c'}, {501000, 'd'}, {501001, 'e'}};
  EXPECT_EQ(oracle::ReceivedText(arrivals, window), "cd");

  // 300 waiting: the first 255. 8192 + 3 waiting: the reader sees only the newest 3.
  std::vector<oracle::Arrival> many;
  for (uint64_t i = 0; i < 300; ++i) many.push_back({2000 + i, static_cast<uint8_t>(i)});
  const std::string text = oracle::ReceivedText(many, window);
  ASSERT_EQ(text.size(), 255u);
  // Byte 254 at the end shows that the cut drops the newest bytes, not the oldest.
  EXPECT_EQ(static_cast<uint8_t>(text[254]), 254);
  many.clear();
  // The pattern repeats every 251 bytes, which does not divide 8192, so the newest three (160,
  // 161, 162) differ from the oldest three (0, 1, 2).
  for (uint64_t i = 0; i < 8195; ++i) many.push_back({2000 + i, static_cast<uint8_t>(i % 251)});
  EXPECT_EQ(oracle::ReceivedText(many, window),
            std::string({char(8192 % 251), char(8193 % 251), char(8194 % 251)}));
}

}  // namespace

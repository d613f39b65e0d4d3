/*
 * Tests the hex side of the Modbus ASCII framing: numbers to digits, digits to bytes, the checksum
 * over digit pairs, and fixed-width fields read from a reply.
 */
#include "core/modbus/hex.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Uses the stored length because decoded bytes may be zero, which would cut a C string short.
std::string Str(const Text& t) {
  return std::string(t.chars, t.length);
}

Text Make(const std::string& s) {
  Text t;
  TextClear(t);
  for (char c : s) TextAppendChar(t, c);
  return t;
}

// A narrow width keeps the low digits: 300 is 12Ch and gives "2c". A wide one pads with zeros:
// 43981 is ABCDh and gives "00abcd".
TEST(HexStr, FullWidthLowerCaseAndHighBitsDropped) {
  const struct {
    uint8_t digits;
    uint16_t value;
    const char* text;
  } cases[] = {{4, 100, "0064"}, {2, 255, "ff"},       {4, 9998, "270e"},
               {2, 300, "2c"},   {6, 43981, "00abcd"}, {0, 1234, ""}};
  for (const auto& c : cases) EXPECT_EQ(Str(HexStr(c.digits, c.value)), c.text) << c.text;
}

// A lone digit and an empty text each still give one zero byte. Expected strings with zeros carry
// an explicit length, or they would end at the first zero.
TEST(HexToBytes, PairsOfDigitsOddLastDigitIgnoredNonHexPairIsZero) {
  const struct {
    const char* digits;
    std::string bytes;
  } cases[] = {{"010300640006", std::string("\x01\x03\x00\x64\x00\x06", 6)},
               {"0103f", "\x01\x03"},
               {"zz01", std::string("\x00\x01", 2)},
               {"FFff", "\xFF\xFF"},
               {"7", std::string(1, '\0')},
               {"", std::string(1, '\0')}};
  for (const auto& c : cases) EXPECT_EQ(Str(HexToBytes(Make(c.digits))), c.bytes) << c.digits;
}

// The text has 255 characters: 127 pairs of "aa", then a "b" that is dropped, so the last byte, at
// index 126, is AAh.
TEST(HexToBytes, LongestTextGivesAllItsBytes) {
  const Text bytes = HexToBytes(Make(std::string(254, 'a') + "b"));
  EXPECT_EQ(bytes.length, 127);
  EXPECT_EQ(static_cast<uint8_t>(bytes.chars[126]), 0xAA);
}

// The first sum is 01h + 03h + 64h + 06h = 6Eh, and 100h - 6Eh = 92h. Carries are dropped: 01h +
// FFh leaves 00h.
TEST(CalcLRC, TwosComplementOfTheByteSum) {
  EXPECT_EQ(CalcLRC(Make("010300640006")), 0x92);
  EXPECT_EQ(CalcLRC(Make("01ff")), 0x00);
  EXPECT_EQ(CalcLRC(Make("01830")), 0x7C);                // the odd digit is ignored: 01h + 83h
  EXPECT_EQ(CalcLRC(Make(std::string(254, 'f'))), 0x7F);  // 127 x FFh = 7E81h
}

// Positions count from 1, and position 0 gives zero. A field that runs past the end is zero as a
// whole: "abcd" from position 2 has only three of its four digits.
TEST(ReadHexField, AnyBadOrMissingCharacterGivesZero) {
  const struct {
    const char* text;
    uint16_t pos;
    uint8_t width;
    uint16_t value;
  } cases[] = {{"04D2", 1, 4, 0x04D2}, {"04d2", 1, 4, 0x04D2}, {"FFFF", 1, 4, 0xFFFF},
               {"12 4", 1, 4, 0},      {"12G4", 1, 4, 0},      {"-123", 1, 4, 0},
               {"x7A\r\n", 2, 4, 0},   {"abc", 1, 4, 0},       {"abcd", 2, 4, 0},
               {"9f", 1, 2, 0x9F},     {"", 1, 2, 0},          {"ab", 0, 2, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(ReadHexField(Make(c.text), c.pos, c.width), c.value) << c.text << " @" << c.pos;
  }
}

}  // namespace

/*
 * Fills the shared register image with 7 before each case, so that a zero marks a register
 * PrepareRegisters cleared, and checks its range limits.
 */
#include "core/modbus/registers.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

namespace {

class PrepareRegistersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (auto& r : Registers) r = 7;
  }
  static int Cleared() {
    int n = 0;
    for (auto r : Registers) n += r == 0;
    return n;
  }
};

TEST_F(PrepareRegistersTest, RefusesFirstRegistersOutsideTheImage) {
  for (uint16_t first : {uint16_t{0}, uint16_t{40000}, uint16_t{50000}, uint16_t{65535}}) {
    EXPECT_FALSE(PrepareRegisters(first, 6)) << first;
  }
  EXPECT_EQ(Cleared(), 0);
}

TEST_F(PrepareRegistersTest, ClearsExactlyTheRequestedRange) {
  EXPECT_TRUE(PrepareRegisters(40101, 6));
  EXPECT_EQ(Cleared(), 6);
  EXPECT_EQ(RegisterValue(40100), 7);
  EXPECT_EQ(RegisterValue(40101), 0);
  EXPECT_EQ(RegisterValue(40106), 0);
  EXPECT_EQ(RegisterValue(40107), 7);

  EXPECT_TRUE(PrepareRegisters(40001, 1));
  EXPECT_EQ(RegisterValue(40001), 0);
  EXPECT_TRUE(PrepareRegisters(49999, 1));
  EXPECT_EQ(RegisterValue(49999), 0);
  EXPECT_TRUE(PrepareRegisters(40200, 0));
  // Six, one and one registers make 8: the zero count succeeds but leaves register 40200 alone.
  EXPECT_EQ(Cleared(), 8);
}

TEST_F(PrepareRegistersTest, ARangeRunningPastTheImageStopsAtItsEnd) {
  // 49990 + 65535 wraps to 49989 in 16 bits, yet registers 49990 to 49999 must still be cleared.
  EXPECT_TRUE(PrepareRegisters(49990, 65535));
  EXPECT_EQ(Cleared(), 10);
  const std::vector<int16_t> before(std::begin(Registers), std::end(Registers));
  // Writes just outside 40001 to 49999 must change nothing, so the whole image is compared.
  SetRegister(50000, 1);
  SetRegister(40000, 1);
  EXPECT_EQ(std::vector<int16_t>(std::begin(Registers), std::end(Registers)), before);
  EXPECT_EQ(RegisterValue(50000), 0);
}

}  // namespace

// The receive ring as the interrupt handler fills it and ComReceiveString drains it.
#include <gtest/gtest.h>

#include <string>

#include "core/comport/comport.h"
#include "core/comport/comport_internal.h"
#include "pc.h"

namespace spine_test {
namespace {

std::string AsString(const Text& text) {
  return std::string(text.chars, text.length);
}

class ReceiveRing : public testing::Test {
 protected:
  void SetUp() override { ComOpen(0x1A, 0, 12); }
  void TearDown() override { ComClose(); }
  uint64_t Now() const { return pc.m.clock.now_us; }
  Pc pc;
};

TEST_F(ReceiveRing, BytesWrapFromSlot8191ToSlot0InArrivalOrder) {
  RxHead.store(8190);
  RxTail.store(8190);
  pc.m.ArriveText("abc", Now() + 1000);
  EXPECT_EQ(AsString(ComReceiveString()), "abc");
  EXPECT_EQ(RxBuffer[8190].load(), 'a');
  EXPECT_EQ(RxBuffer[8191].load(), 'b');
  EXPECT_EQ(RxBuffer[0].load(), 'c');
  EXPECT_EQ(RxTail.load(), 1);
  EXPECT_EQ(RxHead.load(), 1);
  EXPECT_EQ(pc.m.interrupts_taken, 3u);
}

TEST_F(ReceiveRing, ReadingAnEmptyRingDeliversNothing) {
  RxHead.store(17);
  RxTail.store(17);
  (void)ComReadByte();
  EXPECT_EQ(RxGotByte, 0);
  EXPECT_EQ(RxTail.load(), 17);
  const uint64_t before = Now();
  EXPECT_EQ(AsString(ComReceiveString()), "");
  // The simulated clock makes the wait exact: 500 ms and not a cycle more, since the drain
  // of an empty ring touches no port.
  EXPECT_EQ(Now() - before, 500'000u);
  EXPECT_EQ(RxGotByte, 0);
}

// The only case with more waiting than a text holds: it alone guards that the drain goes on
// past 255 bytes and empties the ring.
TEST_F(ReceiveRing, ThreeHundredWaitingBytesGiveTheFirst255AndEmptyTheRing) {
  std::string sent;
  for (int i = 0; i < 300; ++i) sent += static_cast<char>('!' + i % 90);
  pc.m.ArriveText(sent, Now() + 100);  // 300 characters at 9600 bit/s fit in the wait
  EXPECT_EQ(AsString(ComReceiveString()), sent.substr(0, 255));
  EXPECT_EQ(RxHead.load(), 300);
  EXPECT_EQ(RxTail.load(), 300);
}

TEST_F(ReceiveRing, AByteAfterTheDrainStaysForTheNextReply) {
  const uint64_t start = Now();
  pc.m.ArriveText("AB", start + 1000);
  // The wait ends 500 ms after the call; this byte comes once the ring has been drained.
  pc.m.ArriveText("C", start + 500'010);
  EXPECT_EQ(AsString(ComReceiveString()), "AB");
  pc.m.ArriveText("D", Now() + 2000);
  EXPECT_EQ(AsString(ComReceiveString()), "CD");
}

}  // namespace
}  // namespace spine_test

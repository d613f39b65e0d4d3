#include <gtest/gtest.h>

#include "hw/pic_8259.h"

namespace {

constexpr uint8_t kMaskPort = 1;
constexpr uint8_t kCommandPort = 0;
constexpr uint8_t kEoi = 0x20;

TEST(Pic, LowerIrqNumberGoesFirstAndEoiEndsTheHighestInService) {
  hw::Pic8259 pic;
  pic.Write(kMaskPort, 0x00);
  pic.SetLine(4, true);
  pic.SetLine(3, true);
  ASSERT_TRUE(pic.Pending());
  EXPECT_EQ(pic.Acknowledge(), 0x0B);  // IRQ 3 on vector IRQ + 8
  EXPECT_EQ(pic.isr(), 0x08);
  EXPECT_EQ(pic.irr(), 0x10);
  EXPECT_FALSE(pic.Pending());  // IRQ 4 waits below IRQ 3 in service
  pic.Write(kCommandPort, kEoi);
  ASSERT_TRUE(pic.Pending());
  EXPECT_EQ(pic.Acknowledge(), 0x0C);
  // A higher request nests in; the non-specific EOI ends it first.
  pic.SetLine(3, false);
  pic.SetLine(3, true);
  ASSERT_TRUE(pic.Pending());
  EXPECT_EQ(pic.Acknowledge(), 0x0B);
  EXPECT_EQ(pic.isr(), 0x18);
  pic.Write(kCommandPort, kEoi);
  EXPECT_EQ(pic.isr(), 0x10);
  pic.Write(kCommandPort, kEoi);
  EXPECT_EQ(pic.isr(), 0x00);
}

TEST(Pic, MaskedRequestWaitsInIrrUntilUnmasked) {
  hw::Pic8259 pic;
  pic.Write(kMaskPort, 0x10);
  pic.SetLine(4, true);
  EXPECT_EQ(pic.irr(), 0x10);
  EXPECT_FALSE(pic.Pending());
  EXPECT_EQ(pic.Read(kMaskPort), 0x10);
  pic.Write(kMaskPort, 0x00);
  EXPECT_TRUE(pic.Pending());
}

TEST(Pic, EdgeTriggeredRequestsAndDroppedRequests) {
  hw::Pic8259 pic;
  pic.SetLine(4, true);
  EXPECT_EQ(pic.Acknowledge(), 0x0C);
  pic.Write(kCommandPort, kEoi);
  EXPECT_FALSE(pic.Pending());  // still high, but no new edge
  pic.SetLine(4, false);
  pic.SetLine(4, true);
  EXPECT_TRUE(pic.Pending());
  pic.SetLine(4, false);  // gone before the acknowledge
  EXPECT_FALSE(pic.Pending());
  EXPECT_EQ(pic.Acknowledge(), 0x0F);  // spurious IRQ 7, nothing put in service
  EXPECT_EQ(pic.isr(), 0x00);
}

TEST(Pic, Ocw3SelectsIrrOrIsrAndInitialisationSetsTheVectorBase) {
  hw::Pic8259 pic;
  pic.SetLine(5, true);
  pic.SetLine(6, true);
  (void)pic.Acknowledge();
  pic.Write(kCommandPort, 0x0B);
  EXPECT_EQ(pic.Read(kCommandPort), 0x20);
  pic.Write(kCommandPort, 0x0A);
  EXPECT_EQ(pic.Read(kCommandPort), 0x40);
  // ICW1 (cascade, ICW4), ICW2 vector base 50h, ICW3, ICW4; then the mask port is IMR again.
  pic.Write(kCommandPort, 0x11);
  pic.Write(kMaskPort, 0x50);
  pic.Write(kMaskPort, 0x04);
  pic.Write(kMaskPort, 0x01);
  EXPECT_EQ(pic.imr(), 0x00);
  pic.Write(kMaskPort, 0xFE);
  EXPECT_EQ(pic.imr(), 0xFE);
  pic.SetLine(0, true);
  EXPECT_EQ(pic.Acknowledge(), 0x50);
}

}  // namespace

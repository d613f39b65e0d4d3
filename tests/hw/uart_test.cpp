#include <gtest/gtest.h>

#include <vector>

#include "comport/uart_registers.h"
#include "hw/uart_8250.h"

namespace {

constexpr uint8_t kLcr7E1 = 0x1A;

struct TimedUart {
  hw::Clock clock;
  hw::Uart8250 uart{&clock};
  std::vector<hw::TxChar> sent;
  std::vector<bool> irq;

  explicit TimedUart(uint8_t lcr = kLcr7E1, uint16_t divisor = 12) {
    uart.hooks.transmit = [this](const hw::TxChar& c) { sent.push_back(c); };
    uart.hooks.irq_changed = [this](bool level) { irq.push_back(level); };
    uart.Write(UartLcr, static_cast<uint8_t>(lcr | LcrDlab));
    uart.Write(UartDll, static_cast<uint8_t>(divisor & 0xFF));
    uart.Write(UartDlm, static_cast<uint8_t>(divisor >> 8));
    uart.Write(UartLcr, lcr);
  }
  void At(uint64_t t) {
    clock.now_us = t;
    uart.RunUntil(t);
  }
  uint8_t TxStatus() { return static_cast<uint8_t>(uart.Read(UartLsr) & (LsrThre | LsrTemt)); }
};

TEST(Uart, HoldingRegisterWaitsForTheShiftRegisterAndEachCharacterTakesItsFormatTime) {
  TimedUart u;
  u.At(100);
  u.uart.Write(UartThr, 'A');
  // Straight into the free shift register: THR is empty again, the transmitter is not.
  EXPECT_EQ(u.TxStatus(), LsrThre);
  u.At(110);
  u.uart.Write(UartThr, 'B');
  EXPECT_EQ(u.TxStatus(), 0);
  u.At(100 + 1041);
  EXPECT_EQ(u.TxStatus(), 0);
  u.At(100 + 1042);  // 10 bits at 9600 bit/s, rounded up to whole microseconds
  EXPECT_EQ(u.TxStatus(), LsrThre);
  u.At(100 + 2 * 1042);
  EXPECT_EQ(u.TxStatus(), LsrThre | LsrTemt);
  ASSERT_EQ(u.sent.size(), 2u);
  EXPECT_EQ(u.sent[0].byte, 'A');
  EXPECT_EQ(u.sent[0].start_us, 100u);
  EXPECT_EQ(u.sent[1].byte, 'B');
  EXPECT_EQ(u.sent[1].start_us, 100u + 1042);
  EXPECT_EQ(u.sent[1].format, hw::LineFormat::FromRate(9600, 7, 'E', 1));
}

TEST(Uart, CharacterTimeFollowsDataParityStopBitsAndDivisor) {
  struct Case {
    uint8_t lcr;
    uint16_t divisor;
    uint64_t us;
  };
  const Case cases[] = {
      {0x1A, 12, 1042},    // 7E1: 10 bits of 104.17 us
      {0x03, 12, 1042},    // 8N1
      {0x1F, 12, 1250},    // 8E2: 12 bits
      {0x04, 12, 782},     // 5N1.5: 7.5 bits
      {0x03, 1, 87},       // 8N1 at 115200 bit/s
      {0x03, 384, 33334},  // 8N1 at 300 bit/s
      {0x03, 0, 5688889},  // a zero latch divides by 65536
  };
  for (const Case& c : cases) {
    TimedUart u(c.lcr, c.divisor);
    u.uart.Write(UartThr, 0x55);
    u.At(c.us - 1);
    EXPECT_EQ(u.TxStatus(), LsrThre) << "LCR " << int{c.lcr} << " divisor " << c.divisor;
    u.At(c.us);
    EXPECT_EQ(u.TxStatus(), LsrThre | LsrTemt) << "LCR " << int{c.lcr} << " divisor " << c.divisor;
  }
}

TEST(Uart, WithoutAClockTheTransmitterIsInstantaneous) {
  hw::Uart8250 uart;
  std::vector<uint8_t> sent;
  uart.hooks.transmit = [&](const hw::TxChar& c) { sent.push_back(c.byte); };
  uart.Write(UartThr, 'x');
  uart.Write(UartThr, 'y');
  EXPECT_EQ(uart.Read(UartLsr) & (LsrThre | LsrTemt), LsrThre | LsrTemt);
  EXPECT_EQ(sent, (std::vector<uint8_t>{'x', 'y'}));
}

TEST(Uart, ByteArrivingWhileDataReadyOverrunsAndReplacesTheUnreadByte) {
  TimedUart u;
  u.uart.Receive('a', 0);
  EXPECT_EQ(u.uart.lsr() & (LsrDataReady | LsrOverrun), LsrDataReady);
  u.uart.Receive('b', 0);
  EXPECT_EQ(u.uart.Read(UartLsr) & (LsrDataReady | LsrOverrun), LsrDataReady | LsrOverrun);
  EXPECT_EQ(u.uart.Read(UartLsr) & (LsrDataReady | LsrOverrun), LsrDataReady);  // OE read once
  EXPECT_EQ(u.uart.Read(UartRbr), 'b');
  EXPECT_EQ(u.uart.Read(UartLsr) & LsrDataReady, 0);
}

TEST(Uart, LineErrorsShowInLsrUntilItIsRead) {
  TimedUart u;
  u.uart.Receive(0x00, LsrFramingError | LsrBreak);
  EXPECT_EQ(u.uart.Read(UartLsr) & 0x1F, LsrDataReady | LsrFramingError | LsrBreak);
  EXPECT_EQ(u.uart.Read(UartLsr) & 0x1F, LsrDataReady);
  u.uart.Receive('p', LsrParityError);
  EXPECT_EQ(u.uart.Read(UartLsr) & 0x1F, LsrDataReady | LsrOverrun | LsrParityError);
}

TEST(Uart, InterruptIdentificationGoesByPriority) {
  TimedUart u;
  u.uart.Write(UartIer, IerReceivedData | IerTransmitEmpty | IerLineStatus | IerModemStatus);
  u.uart.SetModemInputs(MsrCts);
  u.uart.Receive('z', LsrParityError);
  EXPECT_EQ(u.uart.Read(UartIir), IirLineStatus);
  (void)u.uart.Read(UartLsr);
  EXPECT_EQ(u.uart.Read(UartIir), IirReceivedData);
  (void)u.uart.Read(UartRbr);
  EXPECT_EQ(u.uart.Read(UartIir), IirTransmitEmpty);  // enabled while THR was empty
  // Reading IIR while it names THR empty cleared that interrupt.
  EXPECT_EQ(u.uart.Read(UartIir), IirModemStatus);
  EXPECT_EQ(u.uart.Read(UartMsr), MsrCts | MsrDeltaCts);
  EXPECT_EQ(u.uart.Read(UartIir), IirNoInterrupt);
  u.uart.Write(UartThr, 'q');  // THR empties at once into the shift register
  EXPECT_EQ(u.uart.Read(UartIir), IirTransmitEmpty);
}

TEST(Uart, InterruptReachesTheIrqLineOnlyThroughOut2) {
  TimedUart u;
  u.uart.Write(UartIer, IerReceivedData);
  u.uart.Receive('a', 0);
  EXPECT_FALSE(u.uart.IrqLevel());
  EXPECT_EQ(u.uart.Read(UartIir), IirReceivedData);  // the UART itself does request
  u.uart.Write(UartMcr, McrOut2);
  EXPECT_TRUE(u.uart.IrqLevel());
  (void)u.uart.Read(UartRbr);
  EXPECT_FALSE(u.uart.IrqLevel());
  u.uart.Receive('b', 0);
  EXPECT_TRUE(u.uart.IrqLevel());
  u.uart.Write(UartMcr, McrOut2 | McrLoopback);  // loopback holds the OUT2 pin inactive
  EXPECT_FALSE(u.uart.IrqLevel());
  EXPECT_EQ(u.irq, (std::vector<bool>{true, false, true, false}));
}

TEST(Uart, LoopbackReturnsTheCharacterAfterItsTimeAndNothingReachesTheLine) {
  TimedUart u;
  u.uart.Write(UartMcr, McrLoopback | McrRts);
  EXPECT_EQ(u.uart.Read(UartMsr) & 0xF0, MsrCts);
  u.uart.Write(UartThr, 'L');
  u.At(1041);
  EXPECT_EQ(u.uart.Read(UartLsr) & LsrDataReady, 0);
  u.At(1042);
  EXPECT_EQ(u.uart.Read(UartLsr) & LsrDataReady, LsrDataReady);
  EXPECT_EQ(u.uart.Read(UartRbr), 'L');
  EXPECT_TRUE(u.sent.empty());
}

TEST(Uart, RegistersBehindDlabAndTheObserversOfALinuxBinding) {
  TimedUart u;
  std::vector<int> lcrs, divisors, mcrs;
  int rbr_reads = 0;
  u.uart.hooks.lcr_written = [&](uint8_t v) { lcrs.push_back(v); };
  u.uart.hooks.divisor_written = [&](uint16_t v) { divisors.push_back(v); };
  u.uart.hooks.mcr_written = [&](uint8_t v) { mcrs.push_back(v); };
  u.uart.hooks.rbr_read = [&] { ++rbr_reads; };
  u.uart.Write(UartLcr, 0x83);
  u.uart.Write(UartDll, 0x80);
  u.uart.Write(UartDlm, 0x01);
  EXPECT_EQ(u.uart.Read(UartDll), 0x80);
  EXPECT_EQ(u.uart.Read(UartDlm), 0x01);
  EXPECT_EQ(rbr_reads, 0);
  u.uart.Write(UartLcr, 0x03);
  u.uart.Write(UartIer, 0xFF);
  u.uart.Write(UartMcr, 0xFF);
  u.uart.Write(UartScr, 0xA5);
  EXPECT_EQ(u.uart.Read(UartIer), 0x0F);
  EXPECT_EQ(u.uart.Read(UartMcr), 0x1F);
  EXPECT_EQ(u.uart.Read(UartScr), 0xA5);
  (void)u.uart.Read(UartRbr);
  EXPECT_EQ(u.uart.divisor(), 384);
  EXPECT_EQ(lcrs, (std::vector<int>{0x83, 0x03}));
  EXPECT_EQ(divisors, (std::vector<int>{0x0080, 0x0180}));
  EXPECT_EQ(mcrs, (std::vector<int>{0x1F}));
  EXPECT_EQ(rbr_reads, 1);
}

}  // namespace

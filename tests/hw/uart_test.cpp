#include <gtest/gtest.h>

#include <vector>

#include "hw/uart_8250.h"
#include "pc/serial_reg.h"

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
    uart.Write(UART_LCR, static_cast<uint8_t>(lcr | UART_LCR_DLAB));
    uart.Write(UART_DLL, static_cast<uint8_t>(divisor & 0xFF));
    uart.Write(UART_DLM, static_cast<uint8_t>(divisor >> 8));
    uart.Write(UART_LCR, lcr);
  }
  void At(uint64_t t) {
    clock.now_us = t;
    uart.RunUntil(t);
  }
  uint8_t TxStatus() {
    return static_cast<uint8_t>(uart.Read(UART_LSR) & (UART_LSR_THRE | UART_LSR_TEMT));
  }
};

TEST(Uart, HoldingRegisterWaitsForTheShiftRegisterAndEachCharacterTakesItsFormatTime) {
  TimedUart u;
  u.At(100);
  u.uart.Write(UART_TX, 'A');
  // Straight into the free shift register: THR is empty again, the transmitter is not.
  EXPECT_EQ(u.TxStatus(), UART_LSR_THRE);
  u.At(110);
  u.uart.Write(UART_TX, 'B');
  EXPECT_EQ(u.TxStatus(), 0);
  u.At(100 + 1041);
  EXPECT_EQ(u.TxStatus(), 0);
  u.At(100 + 1042);  // 10 bits at 9600 bit/s, rounded up to whole microseconds
  EXPECT_EQ(u.TxStatus(), UART_LSR_THRE);
  u.At(100 + 2 * 1042);
  EXPECT_EQ(u.TxStatus(), UART_LSR_THRE | UART_LSR_TEMT);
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
    u.uart.Write(UART_TX, 0x55);
    u.At(c.us - 1);
    EXPECT_EQ(u.TxStatus(), UART_LSR_THRE) << "LCR " << int{c.lcr} << " divisor " << c.divisor;
    u.At(c.us);
    EXPECT_EQ(u.TxStatus(), UART_LSR_THRE | UART_LSR_TEMT)
        << "LCR " << int{c.lcr} << " divisor " << c.divisor;
  }
}

TEST(Uart, WithoutAClockTheTransmitterIsInstantaneous) {
  hw::Uart8250 uart;
  std::vector<uint8_t> sent;
  uart.hooks.transmit = [&](const hw::TxChar& c) { sent.push_back(c.byte); };
  uart.Write(UART_TX, 'x');
  uart.Write(UART_TX, 'y');
  EXPECT_EQ(uart.Read(UART_LSR) & (UART_LSR_THRE | UART_LSR_TEMT), UART_LSR_THRE | UART_LSR_TEMT);
  EXPECT_EQ(sent, (std::vector<uint8_t>{'x', 'y'}));
}

TEST(Uart, ByteArrivingWhileDataReadyOverrunsAndReplacesTheUnreadByte) {
  TimedUart u;
  u.uart.Receive('a', 0);
  EXPECT_EQ(u.uart.lsr() & (UART_LSR_DR | UART_LSR_OE), UART_LSR_DR);
  u.uart.Receive('b', 0);
  EXPECT_EQ(u.uart.Read(UART_LSR) & (UART_LSR_DR | UART_LSR_OE), UART_LSR_DR | UART_LSR_OE);
  EXPECT_EQ(u.uart.Read(UART_LSR) & (UART_LSR_DR | UART_LSR_OE), UART_LSR_DR);  // OE read once
  EXPECT_EQ(u.uart.Read(UART_RX), 'b');
  EXPECT_EQ(u.uart.Read(UART_LSR) & UART_LSR_DR, 0);
}

TEST(Uart, LineErrorsShowInLsrUntilItIsRead) {
  TimedUart u;
  u.uart.Receive(0x00, UART_LSR_FE | UART_LSR_BI);
  EXPECT_EQ(u.uart.Read(UART_LSR) & 0x1F, UART_LSR_DR | UART_LSR_FE | UART_LSR_BI);
  EXPECT_EQ(u.uart.Read(UART_LSR) & 0x1F, UART_LSR_DR);
  u.uart.Receive('p', UART_LSR_PE);
  EXPECT_EQ(u.uart.Read(UART_LSR) & 0x1F, UART_LSR_DR | UART_LSR_OE | UART_LSR_PE);
}

TEST(Uart, InterruptIdentificationGoesByPriority) {
  TimedUart u;
  u.uart.Write(UART_IER, UART_IER_RDI | UART_IER_THRI | UART_IER_RLSI | UART_IER_MSI);
  u.uart.SetModemInputs(UART_MSR_CTS);
  u.uart.Receive('z', UART_LSR_PE);
  EXPECT_EQ(u.uart.Read(UART_IIR), UART_IIR_RLSI);
  (void)u.uart.Read(UART_LSR);
  EXPECT_EQ(u.uart.Read(UART_IIR), UART_IIR_RDI);
  (void)u.uart.Read(UART_RX);
  EXPECT_EQ(u.uart.Read(UART_IIR), UART_IIR_THRI);  // enabled while THR was empty
  // Reading IIR while it names THR empty cleared that interrupt.
  EXPECT_EQ(u.uart.Read(UART_IIR), UART_IIR_MSI);
  EXPECT_EQ(u.uart.Read(UART_MSR), UART_MSR_CTS | UART_MSR_DCTS);
  EXPECT_EQ(u.uart.Read(UART_IIR), UART_IIR_NO_INT);
  u.uart.Write(UART_TX, 'q');  // THR empties at once into the shift register
  EXPECT_EQ(u.uart.Read(UART_IIR), UART_IIR_THRI);
}

TEST(Uart, InterruptReachesTheIrqLineOnlyThroughOut2) {
  TimedUart u;
  u.uart.Write(UART_IER, UART_IER_RDI);
  u.uart.Receive('a', 0);
  EXPECT_FALSE(u.uart.IrqLevel());
  EXPECT_EQ(u.uart.Read(UART_IIR), UART_IIR_RDI);  // the UART itself does request
  u.uart.Write(UART_MCR, UART_MCR_OUT2);
  EXPECT_TRUE(u.uart.IrqLevel());
  (void)u.uart.Read(UART_RX);
  EXPECT_FALSE(u.uart.IrqLevel());
  u.uart.Receive('b', 0);
  EXPECT_TRUE(u.uart.IrqLevel());
  u.uart.Write(UART_MCR, UART_MCR_OUT2 | UART_MCR_LOOP);  // loopback holds the OUT2 pin inactive
  EXPECT_FALSE(u.uart.IrqLevel());
  EXPECT_EQ(u.irq, (std::vector<bool>{true, false, true, false}));
}

TEST(Uart, LoopbackReturnsTheCharacterAfterItsTimeAndNothingReachesTheLine) {
  TimedUart u;
  u.uart.Write(UART_MCR, UART_MCR_LOOP | UART_MCR_RTS);
  EXPECT_EQ(u.uart.Read(UART_MSR) & 0xF0, UART_MSR_CTS);
  u.uart.Write(UART_TX, 'L');
  u.At(1041);
  EXPECT_EQ(u.uart.Read(UART_LSR) & UART_LSR_DR, 0);
  u.At(1042);
  EXPECT_EQ(u.uart.Read(UART_LSR) & UART_LSR_DR, UART_LSR_DR);
  EXPECT_EQ(u.uart.Read(UART_RX), 'L');
  EXPECT_TRUE(u.sent.empty());
}

// The line side hears of a format once the divisor latch closes with the whole divisor, never
// of a half-written one; of the break bit and of MCR only when they change. Offsets and bits
// are the 8250's own: LCR 3 (DLAB 80h, break 40h), DLL 0, DLM 1, MCR 4, IER 1, SCR 7.
TEST(Uart, RegistersBehindDlabAndWhatTheLineSideIsTold) {
  TimedUart u;
  std::vector<hw::LineFormat> formats;
  std::vector<bool> breaks;
  std::vector<int> mcrs;
  int rbr_reads = 0;
  u.uart.hooks.format_changed = [&](const hw::LineFormat& f) { formats.push_back(f); };
  u.uart.hooks.break_changed = [&](bool on) { breaks.push_back(on); };
  u.uart.hooks.modem_control_changed = [&](uint8_t v) { mcrs.push_back(v); };
  u.uart.hooks.rbr_read = [&] { ++rbr_reads; };
  u.uart.Write(3, 0x83);  // 8N1, DLAB open
  u.uart.Write(0, 0x80);
  u.uart.Write(1, 0x01);
  EXPECT_EQ(u.uart.Read(0), 0x80);
  EXPECT_EQ(u.uart.Read(1), 0x01);
  EXPECT_EQ(rbr_reads, 0);
  EXPECT_TRUE(formats.empty());
  u.uart.Write(3, 0x03);  // DLAB closed: divisor 0180h, 300 bit/s
  u.uart.Write(3, 0x03);  // the same format again tells nothing
  u.uart.Write(3, 0x43);  // break on, format unchanged
  u.uart.Write(3, 0x1A);  // 7E1 at the same divisor
  u.uart.Write(1, 0xFF);
  u.uart.Write(4, 0xFF);
  u.uart.Write(4, 0xFF);
  u.uart.Write(7, 0xA5);
  EXPECT_EQ(u.uart.Read(1), 0x0F);
  EXPECT_EQ(u.uart.Read(4), 0x1F);
  EXPECT_EQ(u.uart.Read(7), 0xA5);
  (void)u.uart.Read(0);
  EXPECT_EQ(u.uart.divisor(), 384);
  ASSERT_EQ(formats.size(), 2u);
  EXPECT_EQ(formats[0], (hw::LineFormat{8, hw::Parity::kNone, 2, 384}));
  EXPECT_EQ(formats[0].BitRate(), 300u);
  EXPECT_EQ(formats[1], (hw::LineFormat{7, hw::Parity::kEven, 2, 384}));
  EXPECT_EQ(breaks, (std::vector<bool>{true, false}));
  EXPECT_EQ(mcrs, (std::vector<int>{0x1F}));
  EXPECT_EQ(rbr_reads, 1);
}

}  // namespace

#include <gtest/gtest.h>

#include <vector>

#include "hw/uart_8250.h"

// Offsets, bits and interrupt codes are the 8250's own numbers, written here apart from the
// register map in src/pc, so that a wrong number there fails these tests.
namespace {

// Register offsets from the UART's base port.
constexpr uint8_t kRbr = 0;  // read, DLAB 0
constexpr uint8_t kThr = 0;  // write, DLAB 0
constexpr uint8_t kDll = 0;  // DLAB 1
constexpr uint8_t kDlm = 1;  // DLAB 1
constexpr uint8_t kIer = 1;  // DLAB 0
constexpr uint8_t kIir = 2;
constexpr uint8_t kLcr = 3;
constexpr uint8_t kMcr = 4;
constexpr uint8_t kLsr = 5;
constexpr uint8_t kMsr = 6;
constexpr uint8_t kScr = 7;

constexpr uint8_t kLcr7E1 = 0x1A;
constexpr uint8_t kDlab = 0x80;

struct TimedUart {
  hw::Clock clock;
  hw::Uart8250 uart{&clock};
  std::vector<hw::TxChar> sent;
  std::vector<bool> irq;

  explicit TimedUart(uint8_t lcr = kLcr7E1, uint16_t divisor = 12) {
    uart.hooks.transmit = [this](const hw::TxChar& c) { sent.push_back(c); };
    uart.hooks.irq_changed = [this](bool level) { irq.push_back(level); };
    uart.Write(kLcr, static_cast<uint8_t>(lcr | kDlab));
    uart.Write(kDll, static_cast<uint8_t>(divisor & 0xFF));
    uart.Write(kDlm, static_cast<uint8_t>(divisor >> 8));
    uart.Write(kLcr, lcr);
  }
  void At(uint64_t t) {
    clock.now_us = t;
    uart.RunUntil(t);
  }
  // LSR's transmitter bits: THRE 20h, TEMT 40h.
  uint8_t TxStatus() { return static_cast<uint8_t>(uart.Read(kLsr) & 0x60); }
};

TEST(Uart, HoldingRegisterWaitsForTheShiftRegisterAndEachCharacterTakesItsFormatTime) {
  TimedUart u;
  u.At(100);
  u.uart.Write(kThr, 'A');
  // Straight into the free shift register: THR is empty again, the transmitter is not.
  EXPECT_EQ(u.TxStatus(), 0x20);
  u.At(110);
  u.uart.Write(kThr, 'B');
  EXPECT_EQ(u.TxStatus(), 0);
  u.At(100 + 1041);
  EXPECT_EQ(u.TxStatus(), 0);
  u.At(100 + 1042);  // 10 bits at 9600 bit/s, rounded up to whole microseconds
  EXPECT_EQ(u.TxStatus(), 0x20);
  u.At(100 + 2 * 1042);
  EXPECT_EQ(u.TxStatus(), 0x60);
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
    u.uart.Write(kThr, 0x55);
    u.At(c.us - 1);
    EXPECT_EQ(u.TxStatus(), 0x20) << "LCR " << int{c.lcr} << " divisor " << c.divisor;
    u.At(c.us);
    EXPECT_EQ(u.TxStatus(), 0x60) << "LCR " << int{c.lcr} << " divisor " << c.divisor;
  }
}

TEST(Uart, WithoutAClockTheTransmitterIsInstantaneous) {
  hw::Uart8250 uart;
  std::vector<uint8_t> sent;
  uart.hooks.transmit = [&](const hw::TxChar& c) { sent.push_back(c.byte); };
  uart.Write(kThr, 'x');
  uart.Write(kThr, 'y');
  EXPECT_EQ(uart.Read(kLsr) & 0x60, 0x60);  // THRE and TEMT
  EXPECT_EQ(sent, (std::vector<uint8_t>{'x', 'y'}));
}

TEST(Uart, ByteArrivingWhileDataReadyOverrunsAndReplacesTheUnreadByte) {
  TimedUart u;
  u.uart.Receive('a', 0);
  // LSR: data ready 01h, overrun 02h.
  EXPECT_EQ(u.uart.lsr() & 0x03, 0x01);
  u.uart.Receive('b', 0);
  EXPECT_EQ(u.uart.Read(kLsr) & 0x03, 0x03);
  EXPECT_EQ(u.uart.Read(kLsr) & 0x03, 0x01);  // OE read once
  EXPECT_EQ(u.uart.Read(kRbr), 'b');
  EXPECT_EQ(u.uart.Read(kLsr) & 0x01, 0);
}

TEST(Uart, LineErrorsShowInLsrUntilItIsRead) {
  TimedUart u;
  // LSR: data ready 01h, overrun 02h, parity 04h, framing 08h, break 10h.
  u.uart.Receive(0x00, 0x08 | 0x10);
  EXPECT_EQ(u.uart.Read(kLsr) & 0x1F, 0x19);
  EXPECT_EQ(u.uart.Read(kLsr) & 0x1F, 0x01);
  u.uart.Receive('p', 0x04);
  EXPECT_EQ(u.uart.Read(kLsr) & 0x1F, 0x07);
}

TEST(Uart, InterruptIdentificationGoesByPriority) {
  TimedUart u;
  // IER: received data 01h, THR empty 02h, line status 04h, modem status 08h. IIR: line
  // status 06h, received data 04h, THR empty 02h, modem status 00h, none pending 01h.
  u.uart.Write(kIer, 0x0F);
  u.uart.SetModemInputs(0x10);  // CTS
  u.uart.Receive('z', 0x04);    // with a parity error
  EXPECT_EQ(u.uart.Read(kIir), 0x06);
  (void)u.uart.Read(kLsr);
  EXPECT_EQ(u.uart.Read(kIir), 0x04);
  (void)u.uart.Read(kRbr);
  EXPECT_EQ(u.uart.Read(kIir), 0x02);  // enabled while THR was empty
  // Reading IIR while it names THR empty cleared that interrupt.
  EXPECT_EQ(u.uart.Read(kIir), 0x00);
  EXPECT_EQ(u.uart.Read(kMsr), 0x11);  // CTS 10h and its change, delta CTS 01h
  EXPECT_EQ(u.uart.Read(kIir), 0x01);
  u.uart.Write(kThr, 'q');  // THR empties at once into the shift register
  EXPECT_EQ(u.uart.Read(kIir), 0x02);
}

// MSR: CTS 10h, DSR 20h, RI 40h, DCD 80h, and their changes since MSR was last read: delta
// CTS 01h, delta DSR 02h, delta DCD 08h, and trailing edge of RI 04h, set only when RI goes
// from on to off. A change requests the modem status interrupt (IIR 00h) when IER enables it
// (08h); with no change IIR shows none pending (01h).
TEST(Uart, ModemStatusShowsEachLineAndItsChange) {
  struct Case {
    const char* name;
    uint8_t before;
    uint8_t after;
    uint8_t msr;
    uint8_t iir;
  };
  const Case cases[] = {
      {"CtsOn", 0x00, 0x10, 0x11, 0x00},     {"DsrOn", 0x00, 0x20, 0x22, 0x00},
      {"DcdOn", 0x00, 0x80, 0x88, 0x00},     {"DcdOff", 0x80, 0x00, 0x08, 0x00},
      {"RiRises", 0x00, 0x40, 0x40, 0x01},   {"RiFalls", 0x40, 0x00, 0x04, 0x00},
      {"Unchanged", 0xF0, 0xF0, 0xF0, 0x01},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TimedUart u;
    u.uart.SetModemInputs(c.before);
    (void)u.uart.Read(kMsr);  // takes the changes so far
    u.uart.Write(kIer, 0x08);
    u.uart.SetModemInputs(c.after);
    EXPECT_EQ(u.uart.Read(kIir), c.iir);
    EXPECT_EQ(u.uart.Read(kMsr), c.msr);
    EXPECT_EQ(u.uart.Read(kMsr), c.after);  // the read took the changes
  }
}

TEST(Uart, InterruptReachesTheIrqLineOnlyThroughOut2) {
  TimedUart u;
  u.uart.Write(kIer, 0x01);  // received data
  u.uart.Receive('a', 0);
  EXPECT_FALSE(u.uart.IrqLevel());
  EXPECT_EQ(u.uart.Read(kIir), 0x04);  // the UART itself does request
  u.uart.Write(kMcr, 0x08);            // OUT2
  EXPECT_TRUE(u.uart.IrqLevel());
  (void)u.uart.Read(kRbr);
  EXPECT_FALSE(u.uart.IrqLevel());
  u.uart.Receive('b', 0);
  EXPECT_TRUE(u.uart.IrqLevel());
  u.uart.Write(kMcr, 0x18);  // OUT2 and loopback (10h), which holds the OUT2 pin inactive
  EXPECT_FALSE(u.uart.IrqLevel());
  EXPECT_EQ(u.irq, (std::vector<bool>{true, false, true, false}));
}

TEST(Uart, LoopbackReturnsTheCharacterAfterItsTimeAndNothingReachesTheLine) {
  TimedUart u;
  u.uart.Write(kMcr, 0x12);                   // loopback with RTS (02h)
  EXPECT_EQ(u.uart.Read(kMsr) & 0xF0, 0x10);  // RTS loops back to CTS
  u.uart.Write(kThr, 'L');
  u.At(1041);
  EXPECT_EQ(u.uart.Read(kLsr) & 0x01, 0);  // data ready
  u.At(1042);
  EXPECT_EQ(u.uart.Read(kLsr) & 0x01, 0x01);
  EXPECT_EQ(u.uart.Read(kRbr), 'L');
  EXPECT_TRUE(u.sent.empty());
}

// The line side hears of a format once the divisor latch closes with the whole divisor, never
// of a half-written one; of the break bit and of MCR only when they change. Offsets and bits
// are the 8250's own: DLAB 80h and break 40h in LCR.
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
  u.uart.Write(kLcr, 0x83);  // 8N1, DLAB open
  u.uart.Write(kDll, 0x80);
  u.uart.Write(kDlm, 0x01);
  EXPECT_EQ(u.uart.Read(kDll), 0x80);
  EXPECT_EQ(u.uart.Read(kDlm), 0x01);
  EXPECT_EQ(rbr_reads, 0);
  EXPECT_TRUE(formats.empty());
  u.uart.Write(kLcr, 0x03);  // DLAB closed: divisor 0180h, 300 bit/s
  u.uart.Write(kLcr, 0x03);  // the same format again tells nothing
  u.uart.Write(kLcr, 0x43);  // break on, format unchanged
  u.uart.Write(kLcr, 0x1A);  // 7E1 at the same divisor
  u.uart.Write(kIer, 0xFF);
  u.uart.Write(kMcr, 0xFF);
  u.uart.Write(kMcr, 0xFF);
  u.uart.Write(kScr, 0xA5);
  EXPECT_EQ(u.uart.Read(kIer), 0x0F);
  EXPECT_EQ(u.uart.Read(kMcr), 0x1F);
  EXPECT_EQ(u.uart.Read(kScr), 0xA5);
  (void)u.uart.Read(kRbr);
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

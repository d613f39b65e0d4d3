// The simulated CPU's polling loop: a repeated LSR read while the transmitter is busy, waited
// out on the bus in one step or read by read, sees THR empty at the same microsecond.
#include "platform/sim/timed_bus.h"

#include <gtest/gtest.h>

#include "hw/bus.h"
#include "hw/line_format.h"

namespace {

constexpr uint16_t kBase = 0x03F8;
constexpr uint8_t kLcr7E1 = 0x1A;
constexpr uint16_t kDivisor9600 = 12;
// The 8250's own offsets and bits, apart from src/pc's register map.
constexpr uint16_t kThr = 0;  // DLAB 0
constexpr uint16_t kDll = 0;  // DLAB 1
constexpr uint16_t kDlm = 1;  // DLAB 1
constexpr uint16_t kLcr = 3;
constexpr uint16_t kLsr = 5;
constexpr uint8_t kDlab = 0x80;
constexpr uint8_t kThre = 0x20;

struct PolledBus {
  hw::Clock clock;
  hw::Pic8259 pic;
  hw::Uart8250 uart{&clock};
  hw::Bus decoder{pic};
  sim::BusTrace trace;
  sim::TimedBus bus;

  explicit PolledBus(bool polls_wait) : bus(decoder, clock, trace, polls_wait) {
    decoder.AttachUart(kBase, uart, 4);
    bus.run_due = [this] {
      uart.RunUntil(clock.now_us);
      bus.UartChanged(uart);
      bus.due_us = uart.NextEventUs();
    };
    bus.Out(kBase + kLcr, static_cast<uint8_t>(kLcr7E1 | kDlab));
    bus.Out(kBase + kDll, static_cast<uint8_t>(kDivisor9600));
    bus.Out(kBase + kDlm, 0);
    bus.Out(kBase + kLcr, kLcr7E1);
  }
};

struct Poll {
  uint64_t start_us;   // the first character's start bit
  uint64_t seen_us;    // start of the read that first showed THRE
  uint64_t end_us;     // the clock after that read
  uint64_t reads = 0;  // calls to In
};

// Two characters back to back, then LSR polled until the second has left THR. With
// `end_poll`, something else happens between the reads, so they are no polling loop.
Poll SendTwoAndPoll(PolledBus& p, bool end_poll) {
  Poll poll{};
  poll.start_us = p.clock.now_us;
  p.bus.Out(kBase + kThr, 'A');
  p.bus.Out(kBase + kThr, 'B');
  for (;;) {
    poll.seen_us = p.clock.now_us;
    ++poll.reads;
    const uint8_t lsr = p.bus.In(kBase + kLsr);
    if ((lsr & kThre) != 0) break;
    if (end_poll) p.bus.EndPoll();
  }
  poll.end_us = p.clock.now_us;
  return poll;
}

TEST(BusPoll, WaitingOnTheBusSeesTheChangeAtTheSameMicrosecondAsReadByRead) {
  const uint64_t char_us = hw::LineFormat::FromLcr(kLcr7E1, kDivisor9600).CharUs();
  PolledBus slow(false);
  PolledBus fast(true);
  const Poll by_read = SendTwoAndPoll(slow, false);
  const Poll waited = SendTwoAndPoll(fast, false);
  EXPECT_EQ(by_read.seen_us, by_read.start_us + char_us);
  EXPECT_EQ(by_read.reads, char_us - 1);  // one per cycle from the end of the two writes
  EXPECT_EQ(waited.seen_us, by_read.seen_us);
  EXPECT_EQ(waited.end_us, by_read.end_us);
  EXPECT_EQ(waited.reads, 3u);  // the first read, the wait, the read that sees THRE
  // The second character follows at once in both.
  EXPECT_EQ(fast.uart.NextEventUs(), slow.uart.NextEventUs());
}

TEST(BusPoll, ReadsWithSomethingBetweenThemOrATraceGoReadByRead) {
  PolledBus slow(false);
  const Poll by_read = SendTwoAndPoll(slow, false);

  PolledBus interrupted(true);
  const Poll with_calls = SendTwoAndPoll(interrupted, true);
  EXPECT_EQ(with_calls.reads, by_read.reads);
  EXPECT_EQ(with_calls.end_us, by_read.end_us);

  PolledBus traced(true);
  traced.trace.enabled = true;
  const Poll with_trace = SendTwoAndPoll(traced, false);
  EXPECT_EQ(with_trace.reads, by_read.reads);
  EXPECT_EQ(with_trace.end_us, by_read.end_us);
  ASSERT_EQ(traced.trace.accesses.size(), 2 + by_read.reads);  // the writes, every read
  EXPECT_EQ(traced.trace.accesses.back().t_us, by_read.seen_us);
}

// A read that changes the UART is no polling loop: the same read straight again reaches the
// UART and sees what the first one left.
struct ClearingRead {
  const char* name;
  uint16_t offset;
  uint8_t first;
  uint8_t second;
  void (*prepare)(PolledBus&);
};

TEST(BusPoll, AReadThatClearsWhatItShowsIsReadFromTheUartAgain) {
  constexpr uint16_t kIer = 1;
  constexpr uint16_t kIir = 2;
  constexpr uint16_t kMsr = 6;
  const ClearingRead cases[] = {
      // THR empty enabled: IIR shows it once (02h), then no interrupt (01h).
      {"IirThre", kIir, 0x02, 0x01, [](PolledBus& p) { p.bus.Out(kBase + kIer, 0x02); }},
      // Two characters unread: overrun (02h) with DR, THRE and TEMT; the read clears OE.
      {"LsrOverrun", kLsr, 0x63, 0x61,
       [](PolledBus& p) {
         p.uart.Receive('a', 0);
         p.uart.Receive('b', 0);
       }},
      // CTS on: MSR shows CTS (10h) with its delta (01h); the read clears the delta.
      {"MsrDelta", kMsr, 0x11, 0x10, [](PolledBus& p) { p.uart.SetModemInputs(0x10); }},
  };
  for (const ClearingRead& c : cases) {
    SCOPED_TRACE(c.name);
    PolledBus p(true);
    c.prepare(p);
    EXPECT_EQ(p.bus.In(static_cast<uint16_t>(kBase + c.offset)), c.first);
    EXPECT_EQ(p.bus.In(static_cast<uint16_t>(kBase + c.offset)), c.second);
  }
}

}  // namespace

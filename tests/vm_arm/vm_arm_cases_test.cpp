// The arm64 guest's case, run by boot_vm_arm.sh on the guest's PL011 driver with the release's
// dt510: the report it printed, and the UART's settings for the request as QEMU's trace of the
// PL011's register writes shows them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/seam.h"
#include "expected_reports.h"
#include "pl011_reg.h"

namespace {

// QEMU's virt board clocks its PL011 from the 24 MHz apb-pclk of its device tree, which the
// guest's driver divides.
constexpr uint64_t kVirtUartClockHz = 24'000'000;
constexpr uint32_t kFormatBits =
    UART01x_LCRH_WLEN_MASK | UART01x_LCRH_PEN | UART01x_LCRH_EPS | UART01x_LCRH_STP2;
constexpr uint32_t k7E1 = UART01x_LCRH_WLEN_7 | UART01x_LCRH_PEN | UART01x_LCRH_EPS;
constexpr uint32_t k8N1 = UART01x_LCRH_WLEN_8;
constexpr uint32_t kGuestRate = 115200;  // what the guest set before dt510 ran

std::string ReadFile(const std::string& name) {
  std::ifstream in(std::string(DT510_VM_ARM_RESULTS) + "/" + name, std::ios::binary);
  if (!in) return "<missing " + name + ">";
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The UART's line as a write to LCR_H latched it.
struct Line {
  uint32_t rate = 0;
  uint32_t format = 0;  // the LCR_H bits of word length, parity and stop bits
};

struct Trace {
  std::vector<Line> lines;    // every line latched before the first byte was sent
  std::string sent;           // the bytes written to the data register
  std::vector<Line> sent_on;  // the line each of them went out on
};

// Replays QEMU's pl011_write events ("pl011_write addr 0x0000002c value 0x00000056").
Trace Replay(const std::string& log) {
  Trace trace;
  uint32_t ibrd = 0;
  uint32_t fbrd = 0;
  Line line;
  std::istringstream in(log);
  for (std::string text; std::getline(in, text);) {
    const size_t at = text.find("pl011_write addr ");
    unsigned addr = 0;
    unsigned value = 0;
    if (at == std::string::npos ||
        std::sscanf(text.c_str() + at, "pl011_write addr %x value %x", &addr, &value) != 2)
      continue;
    if (addr == UART011_IBRD) ibrd = value;
    if (addr == UART011_FBRD) fbrd = value;
    if (addr == UART011_LCRH) {
      line = {Pl011BitRate(kVirtUartClockHz, ibrd, fbrd), value & kFormatBits};
      if (trace.sent.empty()) trace.lines.push_back(line);
    }
    if (addr == UART01x_DR) {
      trace.sent += static_cast<char>(value & 0xFF);
      trace.sent_on.push_back(line);
    }
  }
  return trace;
}

class Pl011Guest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string skipped = ReadFile("skipped");
    if (skipped[0] != '<') GTEST_SKIP() << skipped;
  }
};

TEST_F(Pl011Guest, ReportIsExact) {
  EXPECT_EQ(ReadFile("worked.status"), std::to_string(ExitOk) + "\n");
  EXPECT_EQ(ReadFile("worked.out"), fixtures::kWorkedExampleReport);
  EXPECT_EQ(ReadFile("worked.err"), "");
}

TEST_F(Pl011Guest, RequestGoesOutAt9600Bit7E1) {
  const Trace trace = Replay(ReadFile("pl011.trace"));
  ASSERT_EQ(trace.sent, ":01030064000692\r\n") << "only dt510 writes to the PL011";
  for (size_t i = 0; i < trace.sent_on.size(); ++i) {
    SCOPED_TRACE("byte " + std::to_string(i));
    EXPECT_EQ(trace.sent_on[i].rate, 9600u);
    EXPECT_EQ(trace.sent_on[i].format, k7E1);
  }
  // The guest left the UART at 115200 bit/s 8N1: the 9600 bit/s 7E1 is dt510's.
  bool guest_line = false;
  for (const Line& l : trace.lines)
    guest_line |=
        l.format == k8N1 && l.rate > kGuestRate * 99 / 100 && l.rate < kGuestRate * 101 / 100;
  EXPECT_TRUE(guest_line) << "the guest's 115200 bit/s 8N1 is not in the trace";
}

}  // namespace

// The simulated PC's shortcut: whole runs with the THRE polling loop waited out on the bus and
// read by read are the same run in every observable respect, interrupts during the loop
// included.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/seam.h"
#include "meter/meter.h"
#include "pc.h"
#include "pc/serial_reg.h"
#include "platform/sim/run_program.h"

namespace spine_test {
namespace {

constexpr char kReply[] = ":01030C04D2FF9C00007FFF800000C8B9\r\n";

struct Case {
  std::string name;
  sim::RunOptions options;
};

sim::RunOptions Scripted(uint64_t first_us, uint64_t spacing_us) {
  sim::RunOptions options;
  options.meter.reset();
  for (size_t i = 0; i + 1 < sizeof kReply; ++i) {
    options.script.push_back({first_us + i * spacing_us, static_cast<uint8_t>(kReply[i])});
  }
  return options;
}

std::vector<Case> Cases() {
  std::vector<Case> cases;
  for (const meter::Scenario scenario : meter::AllScenarios()) {
    sim::RunOptions options;
    options.meter->scenario = scenario;
    cases.push_back({std::string(meter::ScenarioName(scenario)), options});
  }
  // The reply during the wait, and one that arrives while the request is being sent, so
  // that receive interrupts break into the polling loop.
  cases.push_back({"scripted-in-wait", Scripted(30000, sim::kCharUs9600)});
  cases.push_back({"scripted-during-request", Scripted(100, sim::kCharUs9600)});
  cases.push_back({"scripted-odd-times", Scripted(1, 997)});
  sim::RunOptions flood;
  flood.meter.reset();
  for (uint64_t t = 3; t < 560000; t += 37) flood.script.push_back({t, 'F'});
  cases.push_back({"scripted-flood", flood});
  sim::RunOptions errors = Scripted(5000, 1100);
  errors.script[3].errors = UART_LSR_FE;
  errors.script[9].errors = UART_LSR_PE;
  cases.push_back({"scripted-line-errors", errors});
  sim::RunOptions echo_fails;
  echo_fails.fail_console_line = 4;
  cases.push_back({"response-echo-fails", echo_fails});
  return cases;
}

struct Outcome : sim::RunResult {
  std::array<int16_t, 6> registers;
};

Outcome RunWith(sim::RunOptions options, bool polls_wait, bool trace) {
  options.pc.polls_wait = polls_wait;
  options.trace = trace;
  Outcome outcome{sim::RunProgram(options), {}};
  outcome.registers = MeterRegisters();
  return outcome;
}

void ExpectSameRun(const Outcome& a, const Outcome& b) {
  EXPECT_EQ(a.status, b.status);
  EXPECT_EQ(a.console, b.console);
  EXPECT_EQ(a.far_end_received, b.far_end_received);
  EXPECT_EQ(a.end_us, b.end_us);
  EXPECT_EQ(a.interrupts_taken, b.interrupts_taken);
  EXPECT_EQ(a.vector_0c, b.vector_0c);
  EXPECT_EQ(a.imr, b.imr);
  EXPECT_EQ(a.ier, b.ier);
  EXPECT_EQ(a.lcr, b.lcr);
  EXPECT_EQ(a.mcr, b.mcr);
  EXPECT_EQ(a.divisor, b.divisor);
  EXPECT_EQ(a.registers, b.registers);
  ASSERT_EQ(a.trace.size(), b.trace.size());
  for (size_t i = 0; i < a.trace.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(a.trace[i], b.trace[i]);
    EXPECT_EQ(a.trace[i].t_us, b.trace[i].t_us);
  }
}

TEST(SimulatedPc, EveryScenarioRunsAlikePollsWaitedOrReadByRead) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const Outcome by_read = RunWith(c.options, false, false);
    ExpectSameRun(RunWith(c.options, true, false), by_read);
    // A trace keeps every access, so the switch leaves a traced run as it is, and a traced
    // run ends like an untraced one.
    Outcome traced = RunWith(c.options, true, true);
    ExpectSameRun(traced, RunWith(c.options, false, true));
    EXPECT_GT(traced.trace.size(), 17u);
    traced.trace.clear();
    ExpectSameRun(traced, by_read);
  }
}

// Due work that changes COM1 (a character received, the transmitter done) while the program
// polls LSR with interrupts off: the loop sees it at the same microsecond waited out or read
// by read, and sees it at all.
struct PollCase {
  const char* name;
  bool transmit;  // two characters sent, then THRE polled; otherwise a character arrives
  uint8_t lsr_bit;
};

uint64_t SeenAt(const PollCase& c, bool polls_wait) {
  constexpr uint16_t kLsr = 0x3F8 + UART_LSR;
  constexpr int kMaxReads = 20000;
  sim::SimulatedPcConfig config;
  config.polls_wait = polls_wait;
  Pc pc(config);
  DisableInterrupts();
  if (c.transmit) {
    PortOut(0x3F8 + UART_TX, 'A');
    PortOut(0x3F8 + UART_TX, 'B');
  } else {
    pc.m.Arrive({5000, 'x'});
  }
  for (int reads = 0; reads < kMaxReads; ++reads) {
    const uint64_t t = pc.m.clock.now_us;
    if ((PortIn(kLsr) & c.lsr_bit) != 0) return t;
  }
  return hw::kNever;
}

TEST(SimulatedPc, APollingLoopSeesDueWorkOnTheUartAtTheSameMicrosecond) {
  for (const PollCase& c :
       {PollCase{"arrival", false, UART_LSR_DR}, PollCase{"transmitter", true, UART_LSR_THRE}}) {
    SCOPED_TRACE(c.name);
    const uint64_t by_read = SeenAt(c, false);
    EXPECT_NE(by_read, hw::kNever);
    EXPECT_EQ(SeenAt(c, true), by_read);
  }
}

}  // namespace
}  // namespace spine_test

// Whole runs of the program on the simulated PC with the simulated meter on COM1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/seam.h"
#include "expected_reports.h"
#include "meter/meter.h"
#include "oracle.h"
#include "pc.h"
#include "platform/sim/run_program.h"

namespace spine_test {
namespace {

// Runs the whole program against a simulated meter and checks what is left behind: console text,
// bytes the meter received, exit status, port state and registers. The helpers build the
// RunOptions, RunProgram turns them into a RunResult, and the tests compare that with the fixed
// reports, the meter's own values or an independent oracle. The register values are not in the
// result: MeterRegisters reads them from core state, so it must be called before the next run
// replaces them.
constexpr char kRequest[] = ":01030064000692\r\n";

sim::RunOptions WithMeter(meter::Scenario scenario = meter::Scenario::kNormal) {
  sim::RunOptions options;
  options.meter->scenario = scenario;
  return options;
}

sim::RunOptions WorkedExample() {
  sim::RunOptions options;
  // Raw 16-bit words as the meter sends them: 0xFF9C is -100 and 0x8000 is -32768.
  options.meter->values = {1234, 0xFF9C, 0, 32767, 0x8000, 200};
  return options;
}

// Released means the BIOS vector is back, IRQ 4's mask bit (0x10) is set and the UART raises no
// interrupts. This also holds for a run that never opened the port, so the early console failures
// can use it too.
void ExpectPortReleased(const sim::RunResult& r) {
  EXPECT_EQ(r.vector_0c, hw::PcBoard::BiosVector(0x0C));
  EXPECT_EQ(r.imr & 0x10, 0x10);
  EXPECT_EQ(r.ier, 0x00);
}

// The reply as the response line shows it, with its escapes undone.
std::string ShownReply(const std::string& console) {
  const std::string label = "- response: ";
  for (const std::string& line : Lines(console)) {
    if (line.rfind(label, 0) != 0) continue;
    std::string text;
    for (size_t i = label.size(); i < line.size(); ++i) {
      // A doubled backslash is consumed as a pair, so that a shown \\x41 gives the text \x41 and
      // not the letter A. Looking at i + 1 is valid even on the last character, where std::string
      // yields a NUL.
      if (line[i] == '\\' && line[i + 1] == '\\') {
        text += '\\';
        ++i;
      } else if (line[i] == '\\' && line[i + 1] == 'x') {
        text += static_cast<char>(std::stoi(line.substr(i + 2, 2), nullptr, 16));
        // Three here and one from the loop step over the four characters of an escape such as
        // \x1B.
        i += 3;
      } else {
        text += line[i];
      }
    }
    return text;
  }
  ADD_FAILURE() << "no response line";
  return "";
}

TEST(Report, WorkedExampleByteForByte) {
  const sim::RunResult r = sim::RunProgram(WorkedExample());
  EXPECT_EQ(r.console, fixtures::kWorkedExampleReport);
  EXPECT_EQ(r.status, ExitOk);
  EXPECT_EQ(r.far_end_received, kRequest);
  ExpectPortReleased(r);
  // The line set-up survives the release: 7 data bits, even parity and one stop bit, with divisor
  // 12 for 115200 / 12 = 9600 bit/s.
  EXPECT_EQ(r.lcr, 0x1A);
  EXPECT_EQ(r.divisor, 12);
  EXPECT_EQ(r.mcr, 0x0A);
}

TEST(Report, SilentMeterListsZerosAndEndsNormally) {
  const sim::RunResult r = sim::RunProgram(WithMeter(meter::Scenario::kSilent));
  EXPECT_EQ(r.console, fixtures::kSilentMeterReport);
  EXPECT_EQ(r.status, ExitOk);
  EXPECT_EQ(r.far_end_received, kRequest);
  ExpectPortReleased(r);
}

TEST(Report, EveryScenarioEndsNormallyReleasesThePortAndReadsFieldsByPosition) {
  for (const meter::Scenario scenario : meter::AllScenarios()) {
    SCOPED_TRACE(std::string(meter::ScenarioName(scenario)));
    const sim::RunResult r = sim::RunProgram(WithMeter(scenario));
    EXPECT_EQ(r.status, ExitOk);
    EXPECT_EQ(Lines(r.console).size(), 19u);
    ExpectPortReleased(r);
    // Each field as the oracle reads it from the reply. The response line leaves out the
    // reply's last two characters; a field that they can change (the oracle reads it one way
    // with two hex digits there, another with two non-digits) is not checked.
    const std::string shown = ShownReply(r.console);
    const oracle::RegisterValues with_digits = oracle::ExpectedRegisters(shown + "FF");
    const oracle::RegisterValues with_line_end = oracle::ExpectedRegisters(shown + "\r\n");
    for (size_t i = 0; i < 6; ++i) {
      // For example, a shown reply that ends in 7A at the start of a field gives 7AFF with digits
      // but no valid number with CR LF, so that field is skipped.
      if (with_digits[i] != with_line_end[i]) continue;
      EXPECT_EQ(MeterRegisters()[i], with_digits[i]) << "register " << i;
    }
  }
}

// The scenarios with another slave's address or a bad LRC belong here as well: the program stores
// the fields without rejecting such replies.
TEST(Report, MeterValuesReachTheListingWhereTheReplyIsWhole) {
  const meter::Values defaults = meter::DefaultValues();
  for (const meter::Scenario scenario :
       {meter::Scenario::kNormal, meter::Scenario::kSlow, meter::Scenario::kOtherSlave,
        meter::Scenario::kBadLrc, meter::Scenario::kFlood}) {
    SCOPED_TRACE(std::string(meter::ScenarioName(scenario)));
    const sim::RunResult r = sim::RunProgram(WithMeter(scenario));
    for (size_t i = 0; i < 6; ++i) {
      // The cast compares bit patterns; without it -100 would not equal 0xFF9C after promotion to
      // int.
      EXPECT_EQ(static_cast<uint16_t>(MeterRegisters()[i]), defaults[i]) << "register " << i;
    }
  }
}

TEST(Report, AMeterOnAnotherLineFormatUnderstandsNothingAndTheListingIsZero) {
  const sim::RunResult r = sim::RunProgram(WithMeter(meter::Scenario::kWrongFormat));
  EXPECT_NE(r.far_end_received, kRequest);
  // The meter gets one character for each one sent, only with different contents.
  EXPECT_EQ(r.far_end_received.size(), std::string(kRequest).size());
  EXPECT_EQ(MeterRegisters(), (std::array<int16_t, 6>{}));
  EXPECT_EQ(r.status, ExitOk);
}

// The simulated PC is deterministic: its time is its own.
TEST(SimulatedPc, TheSameScenarioGivesTheSameRunEveryTime) {
  for (const meter::Scenario scenario : {meter::Scenario::kGarbage, meter::Scenario::kFlood}) {
    const sim::RunResult a = sim::RunProgram(WithMeter(scenario));
    const sim::RunResult b = sim::RunProgram(WithMeter(scenario));
    EXPECT_EQ(a.console, b.console);
    EXPECT_EQ(a.end_us, b.end_us);
    EXPECT_EQ(a.interrupts_taken, b.interrupts_taken);
  }
}

struct ConsoleFailure {
  const char* name;
  int line;
  bool request_sent;
  bool port_opened;
};

class ConsoleFails : public testing::TestWithParam<ConsoleFailure> {};

TEST_P(ConsoleFails, ProgramEndsAtOnceWithTheFailureStatusAndThePortReleased) {
  const ConsoleFailure& c = GetParam();
  sim::RunOptions options = WorkedExample();
  options.fail_console_line = c.line;
  // Needed for the port_opened check: a trace that stays empty shows that the program ended before
  // its first port access.
  options.trace = true;
  const sim::RunResult r = sim::RunProgram(options);
  EXPECT_EQ(r.status, ExitConsoleFailed);
  // Every line before the failed one, and nothing after it.
  const std::vector<std::string> full = Lines(fixtures::kWorkedExampleReport);
  const std::vector<std::string> written = Lines(r.console);
  EXPECT_EQ(written, std::vector<std::string>(full.begin(), full.begin() + c.line));
  EXPECT_EQ(r.far_end_received, c.request_sent ? kRequest : "");
  EXPECT_EQ(r.trace.empty(), !c.port_opened);
  ExpectPortReleased(r);
}

INSTANTIATE_TEST_SUITE_P(Lines, ConsoleFails,
                         testing::Values(ConsoleFailure{"FirstBannerLine", 0, false, false},
                                         ConsoleFailure{"LastBannerLine", 2, false, false},
                                         ConsoleFailure{"RequestEcho", 3, false, true},
                                         ConsoleFailure{"ResponseEcho", 4, true, true},
                                         ConsoleFailure{"SecondListingLine", 7, true, true},
                                         ConsoleFailure{"LastLine", 18, true, true}),
                         [](const testing::TestParamInfo<ConsoleFailure>& p) {
                           return p.param.name;
                         });

}  // namespace
}  // namespace spine_test

// How the environment can end or stall a run of dt510 on a pty served by dt510-meter: every
// signal that would end the process, at each place the run can be waiting; a device whose
// output is held; a console that is full for a while. Each run must end with its own status,
// the port free for the next program at once, and never with a wrong report.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "core/seam.h"
#include "expected_reports.h"
#include "flood_far_end.h"
#include "meter_case.h"
#include "port_probe.h"

namespace linux_test {
namespace {

constexpr double kStartTimeoutS = 10;
constexpr double kRunTimeoutS = 30;
// Longer than the 500 ms wait.
constexpr useconds_t kPastTheWaitUs = 700000;
// Time for a run to reach a console write that cannot go through, and to meet EAGAIN there.
constexpr useconds_t kSettleUs = 200000;

// The banner's three lines: the console lets them through and then takes nothing more, so the
// run waits at its next line, the request echo, with the port open and nothing sent yet.
const size_t kBannerSize = fixtures::kReportHead.find("- request:");

class PtyRun : public ::testing::Test, public fixtures::MeterCase {
 protected:
  PtyRun() : MeterCase(DT510_PTY_PATH) {}

  // The meter logs each request it takes.
  bool MeterGotRequest() { return meter_->GotRequest(kStartTimeoutS); }
};

// A console that takes the banner and then nothing until ReleaseStdout(): a blocking pipe,
// or a non-blocking one whose writes fail with EAGAIN meanwhile.
ChildSetup ConsoleTakingTheBannerOnly(bool non_blocking) {
  ChildSetup setup;
  setup.stdout_room = kBannerSize;
  setup.non_blocking = non_blocking;
  return setup;
}

// Whole lines from the start of `report`.
bool IsCleanPrefix(const std::string& text, const std::string& report) {
  return report.compare(0, text.size(), text) == 0 && (text.empty() || text.ends_with("\r\n"));
}

// ---- Signals

struct EndingSignal {
  const char* name;
  int number;
  int status;
};

std::vector<EndingSignal> EndingSignals() {
  const auto end = [](const char* name, int number) {
    return EndingSignal{name, number, ExitSignalBase + number};
  };
  return {end("HUP", SIGHUP),       end("INT", SIGINT),       end("QUIT", SIGQUIT),
          end("TERM", SIGTERM),     end("USR1", SIGUSR1),     end("USR2", SIGUSR2),
          end("ALRM", SIGALRM),     end("VTALRM", SIGVTALRM), end("PROF", SIGPROF),
          end("XCPU", SIGXCPU),     end("IO", SIGIO),         end("PWR", SIGPWR),
          end("STKFLT", SIGSTKFLT), end("RTMIN", SIGRTMIN),   end("RTMAX", SIGRTMAX)};
}

// Where the run is when the signal comes.
enum class Moment {
  kWait,          // in the 500 ms wait for the reply
  kBlockedWrite,  // in a write to a console that takes nothing (a blocking pipe, full)
  kFullConsole,   // waiting for a non-blocking console, full for now, to take more
};

struct SignalCase {
  Moment moment;
  EndingSignal signal;
};

class EndingSignalRun : public PtyRun, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(EndingSignalRun, ReleasesThePortAndEndsWithItsStatus) {
  const SignalCase& c = GetParam();
  StartMeter({"--scenario", "silent"});
  ChildProcess reader({DT510_PTY_TEST},
                      c.moment == Moment::kWait
                          ? ChildSetup{}
                          : ConsoleTakingTheBannerOnly(c.moment == Moment::kFullConsole));
  if (c.moment == Moment::kWait) {
    ASSERT_TRUE(MeterGotRequest());
  } else {
    ASSERT_TRUE(HoldsOpenWithin(reader.Pid(), DT510_PTY_PATH, kStartTimeoutS));
    usleep(kSettleUs);
  }
  reader.Signal(c.signal.number);
  const Exit end = reader.Wait(kRunTimeoutS);
  EXPECT_TRUE(end.exited) << "killed by signal " << end.signal;
  EXPECT_EQ(end.status, c.signal.status);
  EXPECT_TRUE(IsCleanPrefix(reader.Stdout(), fixtures::kSilentMeterReport)) << reader.Stdout();
  EXPECT_EQ(reader.Stdout().find("- response:"), std::string::npos);
  EXPECT_EQ(PortObstacle(DT510_PTY_PATH), "");
}

std::vector<SignalCase> SignalCases() {
  std::vector<SignalCase> cases;
  for (const Moment moment : {Moment::kWait, Moment::kBlockedWrite, Moment::kFullConsole})
    for (const EndingSignal& signal : EndingSignals()) cases.push_back({moment, signal});
  return cases;
}

std::string CaseName(const ::testing::TestParamInfo<SignalCase>& info) {
  static const char* const kMoments[] = {"Wait", "BlockedWrite", "FullConsole"};
  return std::string(kMoments[static_cast<int>(info.param.moment)]) + "_" + info.param.signal.name;
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignalRun, ::testing::ValuesIn(SignalCases()), CaseName);

// Job control stops and resumes the run like any program's; the reply that arrived while it
// was stopped is in the report.
TEST_F(PtyRun, StoppedAndContinuedDuringTheWaitGivesTheExactReport) {
  // On a loaded host this process may see the request only after the run's wait is over; such
  // a run proves nothing and is made again.
  constexpr int kAttempts = 3;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    StartMeter({"--values", fixtures::kWorkedExampleMeterValues});
    ChildSetup job;
    job.own_process_group = true;
    ChildProcess reader({DT510_PTY_TEST}, job);
    ASSERT_TRUE(MeterGotRequest());
    reader.Signal(SIGTSTP);
    if (!StoppedWithin(reader.Pid(), kStartTimeoutS)) {
      ASSERT_FALSE(reader.Running()) << "the run did not stop";
      continue;
    }
    usleep(kPastTheWaitUs);
    reader.Signal(SIGCONT);
    const Exit end = reader.Wait(kRunTimeoutS);
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(end.status, ExitOk);
    EXPECT_EQ(reader.Stdout(), fixtures::kWorkedExampleReport);
    return;
  }
  FAIL() << "each run was over before it could be stopped";
}

// A signal that was ignored when the run started (nohup, a shell's background job) stays
// ignored: the run goes on to its exact report.
TEST_F(PtyRun, HangupIgnoredAtStartStaysIgnored) {
  StartMeter({"--values", fixtures::kWorkedExampleMeterValues});
  ChildSetup nohup;
  nohup.ignored_signals = {SIGHUP};
  ChildProcess reader({DT510_PTY_TEST}, nohup);
  ASSERT_TRUE(MeterGotRequest());
  reader.Signal(SIGHUP);
  const Exit end = reader.Wait(kRunTimeoutS);
  EXPECT_TRUE(end.exited) << "killed by signal " << end.signal;
  EXPECT_EQ(end.status, ExitOk);
  EXPECT_EQ(reader.Stdout(), fixtures::kWorkedExampleReport);
}

// ---- A device whose output is held

// An earlier program left the tty's output suspended (tcflow TCOOFF): a UART has no such
// state, so the run resumes it and reads the meter as usual.
TEST_F(PtyRun, OutputSuspendedByAnEarlierProgramIsResumed) {
  StartMeter({"--values", fixtures::kWorkedExampleMeterValues});
  const int earlier = open(DT510_PTY_PATH, O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(earlier, 0);
  ASSERT_EQ(tcflow(earlier, TCOOFF), 0);
  close(earlier);
  ChildProcess reader({DT510_PTY_TEST});
  const Exit end = reader.Wait(kRunTimeoutS);
  EXPECT_EQ(end.status, ExitOk);
  EXPECT_EQ(reader.Stdout(), fixtures::kWorkedExampleReport);
  EXPECT_EQ(reader.Stderr(), "");
}

// ---- A console that is full for a while

// A non-blocking stdout that takes nothing for a while (a terminal paused with Ctrl-S, a slow
// pipe): the run waits for it and writes the whole report.
TEST_F(PtyRun, NonBlockingConsoleFullForAWhileGetsTheWholeReport) {
  StartMeter({"--values", fixtures::kWorkedExampleMeterValues});
  ChildProcess reader({DT510_PTY_TEST}, ConsoleTakingTheBannerOnly(true));
  ASSERT_TRUE(HoldsOpenWithin(reader.Pid(), DT510_PTY_PATH, kStartTimeoutS));
  usleep(kSettleUs);
  reader.ReleaseStdout();
  const Exit end = reader.Wait(kRunTimeoutS);
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.status, ExitOk);
  EXPECT_EQ(reader.Stdout(), fixtures::kWorkedExampleReport);
}

}  // namespace
}  // namespace linux_test

// Runs of dt510 against dt510-meter on a pty, each ended by SIGINT or SIGTERM at a random
// moment from 0 to 600 ms after its start: before the port is open, in the wait, while the
// report is written, or after the run is over. Each run must end either with status 0 and the
// exact report, or with 128 + the signal and whole lines from the start of the report (a run
// killed before it took the signal over has written nothing), and leave the port free for the
// next program at once.
//
// Usage: random_signal_test RUNS [SEED]; prints the seed, each failure, and
// "runs N failures F". A failure is repeated with the same seed.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "child_process.h"
#include "core/seam.h"
#include "expected_reports.h"
#include "port_probe.h"

namespace {

using linux_test::ChildProcess;
using linux_test::Exit;

constexpr double kStartTimeoutS = 10;
constexpr double kRunTimeoutS = 30;
constexpr int kLatestSignalUs = 600000;
// A run ended early may leave the meter answering its request; the next run starts after the
// reply is over, so that no stale reply reaches it.
constexpr useconds_t kMeterQuietUs = 80000;

bool IsCleanPrefix(const std::string& text, const std::string& report) {
  return report.compare(0, text.size(), text) == 0 && (text.empty() || text.ends_with("\r\n"));
}

// "" when the run ended as it may, else what was wrong.
std::string Verdict(const Exit& end, int signal, const std::string& out) {
  const std::string& report = fixtures::kWorkedExampleReport;
  if (end.exited && end.status == ExitOk)
    return out == report ? "" : "status 0 with a report that is not the exact one";
  if (end.exited && end.status == ExitSignalBase + signal)
    return IsCleanPrefix(out, report) ? "" : "a report that is not whole lines of the exact one";
  if (!end.exited && end.signal == signal)
    return out.empty() ? "" : "killed by the signal after writing";
  return end.exited ? "status " + std::to_string(end.status)
                    : "killed by signal " + std::to_string(end.signal);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s RUNS [SEED]\n", argv[0]);
    return 2;
  }
  const int runs = std::atoi(argv[1]);
  const unsigned seed =
      argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)) : std::random_device{}();
  std::printf("seed %u\n", seed);
  std::fflush(stdout);
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> moment_us(0, kLatestSignalUs);
  std::bernoulli_distribution interrupt(0.5);

  ChildProcess meter({DT510_METER, "--pty", DT510_PTY_PATH, "--timeout", "600", "--values",
                      fixtures::kWorkedExampleMeterValues});
  if (!meter.WaitForStdoutLines(1, kStartTimeoutS)) {
    std::fprintf(stderr, "dt510-meter did not start: %s\n", meter.Stderr().c_str());
    return 2;
  }
  int failures = 0;
  for (int run = 0; run < runs; ++run) {
    const int signal = interrupt(random) ? SIGINT : SIGTERM;
    const int at_us = moment_us(random);
    ChildProcess reader({DT510_PTY_TEST});
    usleep(static_cast<useconds_t>(at_us));
    reader.Signal(signal);
    const Exit end = reader.Wait(kRunTimeoutS);
    std::string wrong = Verdict(end, signal, reader.Stdout());
    const std::string obstacle = linux_test::PortObstacle(DT510_PTY_PATH);
    if (wrong.empty() && !obstacle.empty()) wrong = "the port is not free: " + obstacle;
    if (!wrong.empty()) {
      ++failures;
      std::printf("run %d: %s at %d us: %s\n--- stdout\n%s--- stderr\n%s---\n", run,
                  sigabbrev_np(signal), at_us, wrong.c_str(), reader.Stdout().c_str(),
                  reader.Stderr().c_str());
    }
    if (!end.exited || end.status != ExitOk) usleep(kMeterQuietUs);
  }
  meter.Signal(SIGTERM);
  meter.Wait(kStartTimeoutS);
  std::printf("runs %d failures %d\n", runs, failures);
  return failures == 0 ? 0 : 1;
}

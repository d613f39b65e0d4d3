// dt510.exe under Wine against dt510-meter on a pty, repeated, next to the Linux dt510 on the
// same pty: median wall time above the fixed 500 ms wait and CPU time (user + system) of the
// reading process. `dt510.exe --version` stands for Wine's own start-up and exit: what a run
// takes beyond it, round by round, is dt510.exe's own part. The Wine session is the Wine cases'
// own (tests/windows/wine_prefix.h). Not a test.
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "child_process.h"
#include "wine_prefix.h"

namespace {

using linux_test::ChildProcess;
using linux_test::Exit;

constexpr double kRunTimeoutS = 60;
constexpr double kWaitMs = 500;
// The aim for dt510.exe's own part of a run's wall time.
constexpr double kOwnPartAimMs = 3;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The value below which a share `q` of `values` lies, between neighbours.
double Quantile(std::vector<double> values, double q) {
  std::sort(values.begin(), values.end());
  const double at = q * static_cast<double>(values.size() - 1);
  const size_t below = static_cast<size_t>(at);
  const size_t above = std::min(below + 1, values.size() - 1);
  return values[below] + (at - static_cast<double>(below)) * (values[above] - values[below]);
}

struct Figures {
  std::vector<double> wall_ms;
  std::vector<double> cpu_ms;
};

double NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// When the process `pid` ends, as it ends: its pidfd becomes readable then. (The child's Wait
// looks every few milliseconds.) Its output, a few hundred bytes, fits the pipes unread.
double EndMs(pid_t pid) {
  const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (fd >= 0) {
    pollfd end = {fd, POLLIN, 0};
    poll(&end, 1, static_cast<int>(kRunTimeoutS * 1e3));
    close(fd);
  }
  return NowMs();
}

// One run of `start`'s program; false when it did not end with status 0.
template <typename Start>
bool Measure(Start start, Figures& figures) {
  const double begin = NowMs();
  auto child = start();
  if (!child) return false;
  const double end_ms = EndMs(child->Pid());
  const Exit end = child->Wait(kRunTimeoutS);
  figures.wall_ms.push_back(end_ms - begin);
  figures.cpu_ms.push_back(end.cpu_s * 1e3);
  if (end.exited && end.status == 0) return true;
  std::fprintf(stderr, "a run ended with status %d: %s%s\n", end.status, child->Stdout().c_str(),
               child->Stderr().c_str());
  return false;
}

std::string Cell(const std::vector<double>& values, double less) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f ms (%.2f to %.2f)", Median(values) - less,
                *std::min_element(values.begin(), values.end()) - less,
                *std::max_element(values.begin(), values.end()) - less);
  return text;
}

void Row(const char* what, const Figures& figures, double wait_ms) {
  std::printf("| %s | %s | %s |\n", what, Cell(figures.wall_ms, wait_ms).c_str(),
              Cell(figures.cpu_ms, 0).c_str());
}

// Each round's run less that round's `--version` run.
Figures OwnPart(const Figures& runs, const Figures& start) {
  Figures own;
  for (size_t i = 0; i < runs.wall_ms.size(); ++i) {
    own.wall_ms.push_back(runs.wall_ms[i] - kWaitMs - start.wall_ms[i]);
    own.cpu_ms.push_back(runs.cpu_ms[i] - start.cpu_ms[i]);
  }
  return own;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 21;
  std::string error;
  if (!wine_test::StartSession({{1, DT510_WINE_COM1}}, error)) {
    std::fprintf(stderr, "no Wine session: %s\n", error.c_str());
    return 1;
  }
  ChildProcess meter(
      {DT510_METER, "--pty", DT510_WINE_COM1, "--values", "1234,-100,0,32767,-32768,200"});
  if (!meter.WaitForStdoutLines(1, kRunTimeoutS)) {
    std::fprintf(stderr, "dt510-meter did not start: %s\n", meter.Stderr().c_str());
    return 1;
  }
  Figures linux_runs, wine_runs, wine_start;
  bool ok = true;
  for (int i = 0; i < runs && ok; ++i) {
    ok = Measure(
             [] {
               return std::make_unique<ChildProcess>(
                   std::vector<std::string>{DT510_LINUX_REFERENCE});
             },
             linux_runs) &&
         Measure([&] { return wine_test::StartWine({DT510_EXE}, error); }, wine_runs) &&
         Measure(
             [&] {
               return wine_test::StartWine({DT510_EXE, "--version"}, error);
             },
             wine_start);
  }
  meter.Signal(SIGTERM);
  meter.Wait(kRunTimeoutS);
  wine_test::EndSession();
  if (!ok) return 1;
  std::printf(
      "one run against dt510-meter on a pty, %d rounds of each in turn (medians, ranges)\n\n",
      runs);
  std::printf("| program | wall time over the 500 ms wait | CPU time (user + sys) |\n");
  std::printf("|---|---|---|\n");
  Row("Linux `dt510`", linux_runs, kWaitMs);
  Row("`dt510.exe` under Wine", wine_runs, kWaitMs);
  Row("`dt510.exe --version` (Wine's own start-up and exit; its whole run)", wine_start, 0);
  const Figures own = OwnPart(wine_runs, wine_start);
  Row("`dt510.exe`'s own part (a run less the round's `--version`)", own, 0);
  std::printf("\nthe own part's middle half of rounds: %.2f to %.2f ms of wall time\n",
              Quantile(own.wall_ms, 0.25), Quantile(own.wall_ms, 0.75));
  std::printf("- dt510.exe's own part at most %.0f ms of wall time: %s\n", kOwnPartAimMs,
              Median(own.wall_ms) <= kOwnPartAimMs ? "met" : "missed");
  return 0;
}

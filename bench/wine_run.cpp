// dt510.exe under Wine against dt510-meter on a pty, repeated, next to the Linux dt510 on the
// same pty: median wall time above the fixed 500 ms wait and CPU time (user + system) of the
// reading process. `dt510.exe --version` stands for Wine's own start-up and exit. The Wine
// session is the Wine cases' own (tests/windows/wine_prefix.h). Not a test.
#include <signal.h>
#include <time.h>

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

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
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

// One run of `start`'s program; false when it did not end with status 0.
template <typename Start>
bool Measure(Start start, Figures& figures) {
  const double begin = NowMs();
  auto child = start();
  if (!child) return false;
  const Exit end = child->Wait(kRunTimeoutS);
  figures.wall_ms.push_back(NowMs() - begin);
  figures.cpu_ms.push_back(end.cpu_s * 1e3);
  if (end.exited && end.status == 0) return true;
  std::fprintf(stderr, "a run ended with status %d: %s%s\n", end.status, child->Stdout().c_str(),
               child->Stderr().c_str());
  return false;
}

void Row(const char* what, const Figures& figures, double wait_ms) {
  std::printf("| %-34s | %8.2f ms | %7.2f ms |\n", what, Median(figures.wall_ms) - wait_ms,
              Median(figures.cpu_ms));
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
  std::printf("one run against dt510-meter on a pty, %d runs each (medians)\n", runs);
  std::printf("| %-34s | %11s | %10s |\n", "program", "wall - wait", "CPU");
  std::printf("|%s|%s|%s|\n", std::string(36, '-').c_str(), std::string(13, '-').c_str(),
              std::string(12, '-').c_str());
  Row("Linux dt510", linux_runs, kWaitMs);
  Row("dt510.exe under Wine", wine_runs, kWaitMs);
  Row("dt510.exe --version (Wine alone)", wine_start, 0);
  return 0;
}

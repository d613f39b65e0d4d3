// dt510.exe under Wine on a pty whose far end is this test or dt510-meter: bytes that come
// before the request, and many runs on loaded cores, none of which may hang.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "child_process.h"
#include "expected_reports.h"
#include "port_probe.h"
#include "wine_prefix.h"

namespace wine_test {
namespace {

using linux_test::Exit;

constexpr double kStartTimeoutS = 10;
// A run takes well under a second; one that is still going after this hangs.
constexpr double kRunTimeoutS = 60;
constexpr int kRequestTimeoutMs = 30000;
constexpr useconds_t kSettleUs = 200000;
constexpr int kLoadedRuns = 200;
constexpr int kBusyLoops = 4;
const std::string kRequest = ":01030064000692\r\n";

std::unique_ptr<ChildProcess> Windows(const ChildSetup& setup = {}) {
  std::string error;
  auto child = StartWine({DT510_EXE}, error, setup);
  EXPECT_TRUE(child) << error;
  return child;
}

// Bytes that reach the port after its set-up and before the request stay in it, as a PC's
// receive interrupt keeps them: the response shows them ahead of the reply.
TEST(WineLine, BytesBeforeTheRequestAreInTheResponse) {
  const int far_end = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(far_end, 0);
  ASSERT_EQ(grantpt(far_end), 0);
  ASSERT_EQ(unlockpt(far_end), 0);
  termios tio{};
  ASSERT_EQ(tcgetattr(far_end, &tio), 0);
  cfmakeraw(&tio);
  ASSERT_EQ(tcsetattr(far_end, TCSANOW, &tio), 0);
  unlink(DT510_WINE_COM1);
  ASSERT_EQ(symlink(ptsname(far_end), DT510_WINE_COM1), 0);
  std::string error;
  ASSERT_TRUE(StartSession({{1, DT510_WINE_COM1}}, error)) << error;
  ChildSetup held;
  held.stdout_room = fixtures::kReportHead.find("- request:");
  auto run = Windows(held);
  ASSERT_TRUE(run);
  ASSERT_TRUE(linux_test::HoldsOpenWithin(run->Pid(), DT510_WINE_COM1, kRunTimeoutS));
  usleep(kSettleUs);
  ASSERT_EQ(write(far_end, "JUNK", 4), 4);
  run->ReleaseStdout();
  ASSERT_TRUE(run->WaitForStdoutLines(4, kRunTimeoutS)) << "the request line did not come";
  std::string request;
  while (request.size() < kRequest.size()) {
    pollfd ready = {far_end, POLLIN, 0};
    if (poll(&ready, 1, kRequestTimeoutMs) <= 0) break;
    char bytes[64];
    const ssize_t n = read(far_end, bytes, sizeof bytes);
    if (n <= 0) break;
    request.append(bytes, static_cast<size_t>(n));
  }
  EXPECT_EQ(request, kRequest);
  const std::string reply = fixtures::kWorkedExampleReply + "\r\n";
  ASSERT_EQ(write(far_end, reply.data(), reply.size()), static_cast<ssize_t>(reply.size()));
  const Exit end = run->Wait(kRunTimeoutS);
  EXPECT_EQ(end.status, 0) << run->Stderr();
  EXPECT_NE(run->Stdout().find("- response: JUNK" + reply), std::string::npos) << run->Stdout();
  EndSession();
  close(far_end);
  unlink(DT510_WINE_COM1);
}

// Processes that only burn the CPU they share with the runs; they end with the case.
class BusyLoops {
 public:
  explicit BusyLoops(int count) {
    for (int i = 0; i < count; ++i) {
      const pid_t pid = fork();
      if (pid == 0)
        for (;;) {
        }
      if (pid > 0) pids_.push_back(pid);
    }
  }
  ~BusyLoops() {
    for (const pid_t pid : pids_) kill(pid, SIGKILL);
    for (const pid_t pid : pids_) waitpid(pid, nullptr, 0);
  }
  BusyLoops(const BusyLoops&) = delete;
  BusyLoops& operator=(const BusyLoops&) = delete;

 private:
  std::vector<pid_t> pids_;
};

// The last two CPUs this process may run on; it, the Wine session, the meter, the busy loops
// and every run share them from here on. Two, so that the run's threads and Wine's server still
// meet each other's moves truly at once.
bool PinToTwoCpus() {
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return false;
  cpu_set_t two;
  CPU_ZERO(&two);
  size_t pinned = 0;
  for (size_t cpu = CPU_SETSIZE; cpu-- > 0 && pinned < 2;)
    if (CPU_ISSET(cpu, &allowed)) {
      CPU_SET(cpu, &two);
      ++pinned;
    }
  return pinned > 0 && sched_setaffinity(0, sizeof two, &two) == 0;
}

// Many runs on two cores that busy loops share: every run ends with the worked example's report;
// none hangs with the port open (a read that Wine never completes once it was cancelled).
TEST(WineLoad, ManyRunsOnLoadedCoresNeverHang) {
  ASSERT_TRUE(PinToTwoCpus());
  std::string error;
  ASSERT_TRUE(StartSession({{1, DT510_WINE_COM1}}, error)) << error;
  ChildProcess meter({DT510_METER, "--pty", DT510_WINE_COM1, "--timeout", "3600", "--values",
                      fixtures::kWorkedExampleMeterValues});
  ASSERT_TRUE(meter.WaitForStdoutLines(1, kStartTimeoutS)) << meter.Stderr();
  const BusyLoops load(kBusyLoops);
  int hung = 0;
  int wrong = 0;
  for (int i = 0; i < kLoadedRuns; ++i) {
    auto run = Windows();
    ASSERT_TRUE(run);
    const Exit end = run->Wait(kRunTimeoutS);
    if (!end.exited) {
      ++hung;
      ADD_FAILURE() << "run " << i << " did not end within " << kRunTimeoutS << " s";
    } else if (end.status != 0 || run->Stdout() != fixtures::kWorkedExampleReport) {
      ++wrong;
      ADD_FAILURE() << "run " << i << " ended with " << end.status << ":\n"
                    << run->Stdout() << run->Stderr();
    }
    if (hung + wrong > 3) break;
  }
  EXPECT_EQ(hung, 0);
  EXPECT_EQ(wrong, 0);
  meter.Signal(SIGTERM);
  meter.Wait(kStartTimeoutS);
  EndSession();
}

}  // namespace
}  // namespace wine_test

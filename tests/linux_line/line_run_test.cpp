// Whole dt510 runs on a pty whose far end is this test, around the request: bytes that come
// before it, an ending signal while it is held, a far end gone before it, and the drain that
// comes after it and before the wait.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "expected_reports.h"
#include "port_probe.h"

namespace {

using linux_test::ChildProcess;
using linux_test::ChildSetup;
using linux_test::Exit;
using linux_test::HoldsOpenWithin;
using linux_test::PortObstacle;

constexpr double kStartTimeoutS = 10;
constexpr double kRunTimeoutS = 30;
constexpr int kRequestTimeoutMs = 10000;
constexpr useconds_t kSettleUs = 200000;
const std::string kRequest = ":01030064000692\r\n";

// The run stops at its request line, the port open and set up, until ReleaseStdout().
ChildSetup HeldAfterTheBanner() {
  ChildSetup setup;
  setup.stdout_room = fixtures::kReportHead.find("- request:");
  return setup;
}

size_t CountOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class LineRun : public ::testing::Test {
 protected:
  void SetUp() override {
    far_end_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(far_end_, 0);
    ASSERT_EQ(grantpt(far_end_), 0);
    ASSERT_EQ(unlockpt(far_end_), 0);
    termios tio{};
    ASSERT_EQ(tcgetattr(far_end_, &tio), 0);
    cfmakeraw(&tio);
    ASSERT_EQ(tcsetattr(far_end_, TCSANOW, &tio), 0);
    unlink(DT510_PTY_PATH);
    ASSERT_EQ(symlink(ptsname(far_end_), DT510_PTY_PATH), 0);
  }
  void TearDown() override {
    CloseFarEnd();
    unlink(DT510_PTY_PATH);
  }

  void CloseFarEnd() {
    if (far_end_ >= 0) close(far_end_);
    far_end_ = -1;
  }
  void Send(const std::string& bytes) {
    ASSERT_EQ(write(far_end_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // What the far end received within the time a request takes to come, up to `count` bytes.
  std::string Received(size_t count) {
    std::string got;
    while (got.size() < count) {
      pollfd ready = {far_end_, POLLIN, 0};
      if (poll(&ready, 1, kRequestTimeoutMs) <= 0) break;
      char bytes[64];
      const ssize_t n = read(far_end_, bytes, std::min(sizeof bytes, count - got.size()));
      if (n <= 0) break;
      got.append(bytes, static_cast<size_t>(n));
    }
    return got;
  }

  int far_end_ = -1;
};

// Bytes that reach the port after its set-up and before the request stay in it, as a PC's
// receive interrupt keeps them: the response shows them ahead of the reply.
TEST_F(LineRun, BytesBeforeTheRequestAreInTheResponse) {
  ChildProcess run({DT510_LINE_TEST}, HeldAfterTheBanner());
  ASSERT_TRUE(HoldsOpenWithin(run.Pid(), DT510_PTY_PATH, kStartTimeoutS));
  usleep(kSettleUs);
  Send("JUNK");
  run.ReleaseStdout();
  ASSERT_TRUE(run.WaitForStdoutLines(4, kStartTimeoutS)) << "the request line did not come";
  ASSERT_EQ(Received(kRequest.size()), kRequest);
  Send(fixtures::kWorkedExampleReply + "\r\n");
  const Exit end = run.Wait(kRunTimeoutS);
  EXPECT_EQ(end.status, 0) << run.Stderr();
  EXPECT_NE(run.Stdout().find("- response: JUNK" + fixtures::kWorkedExampleReply + "\r\n"),
            std::string::npos)
      << run.Stdout();
  EXPECT_EQ(run.Stderr(), "");
}

// The device's output held (the tty stopped) while the request waits to go out: an ending
// signal then ends the run with 128 + n, not as a device failure, and frees the port.
TEST_F(LineRun, AnEndingSignalDuringAHeldRequestEndsTheRunQuietly) {
  ChildProcess run({DT510_LINE_TEST}, HeldAfterTheBanner());
  ASSERT_TRUE(HoldsOpenWithin(run.Pid(), DT510_PTY_PATH, kStartTimeoutS));
  const int other = open(DT510_PTY_PATH, O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(other, 0) << "opening the claimed tty beside the run takes root";
  ASSERT_EQ(tcflow(other, TCOOFF), 0);
  run.ReleaseStdout();
  ASSERT_TRUE(run.WaitForStdoutLines(4, kStartTimeoutS)) << "the request line did not come";
  usleep(kSettleUs);
  run.Signal(SIGTERM);
  const Exit end = run.Wait(kRunTimeoutS);
  tcflow(other, TCOON);
  close(other);
  EXPECT_TRUE(end.exited) << "killed by signal " << end.signal;
  EXPECT_EQ(end.status, 128 + SIGTERM);
  EXPECT_EQ(run.Stderr(), "");
  EXPECT_EQ(PortObstacle(DT510_PTY_PATH), "");
}

// The far end goes away before the request: it cannot be sent, which is a device failure.
TEST_F(LineRun, AFarEndGoneBeforeTheRequestIsADeviceFailure) {
  ChildProcess run({DT510_LINE_TEST}, HeldAfterTheBanner());
  ASSERT_TRUE(HoldsOpenWithin(run.Pid(), DT510_PTY_PATH, kStartTimeoutS));
  CloseFarEnd();
  run.ReleaseStdout();
  const Exit end = run.Wait(kRunTimeoutS);
  EXPECT_EQ(end.status, 2);
  EXPECT_EQ(run.Stdout(), fixtures::kReportHead);
  EXPECT_EQ(CountOf(run.Stderr(), "\n"), 1u) << run.Stderr();
  EXPECT_NE(run.Stderr().find("COM1"), std::string::npos) << run.Stderr();
  EXPECT_NE(run.Stderr().find("cannot send"), std::string::npos) << run.Stderr();
}

// The wait begins once the request has left: the tty's output queue is asked after the last
// write of the request and before the wait's timer is armed.
TEST_F(LineRun, TheOutputQueueIsPolledEmptyBeforeTheWait) {
  if (std::string(DT510_STRACE).empty()) GTEST_SKIP() << "no strace (install strace)";
  const std::string trace = std::string(DT510_LINE_TRACE_DIR) + "/drain.strace";
  unlink(trace.c_str());
  ChildProcess run(
      {DT510_STRACE, "-o", trace, "-e", "trace=write,ioctl,timerfd_settime", DT510_LINE_TEST});
  ASSERT_EQ(Received(kRequest.size()), kRequest);
  const Exit end = run.Wait(kRunTimeoutS);
  EXPECT_EQ(end.status, 0) << run.Stderr();
  // The calls as strace lists them, one a line; the tty is the one descriptor written to
  // but stdout.
  std::ifstream file(trace);
  std::vector<std::string> calls;
  for (std::string line; std::getline(file, line);)
    if (!line.starts_with("write(1,")) calls.push_back(line);
  std::string listing;
  for (const std::string& call : calls) listing += call + "\n";
  const auto armed = std::find_if(calls.begin(), calls.end(), [](const std::string& call) {
    return call.starts_with("timerfd_settime(");
  });
  ASSERT_NE(armed, calls.end()) << "no timer:\n" << listing;
  // The last write before the timer is the request's end, and a poll that found the output
  // queue empty lies between them.
  const auto last_write =
      std::find_if(std::make_reverse_iterator(armed), calls.rend(),
                   [](const std::string& call) { return call.starts_with("write("); });
  ASSERT_NE(last_write, calls.rend()) << "no write before the timer:\n" << listing;
  EXPECT_NE(last_write->find("\"\\n\", 1)"), std::string::npos)
      << "the request's last byte is not the last write before the timer:\n"
      << listing;
  EXPECT_TRUE(std::any_of(
      last_write.base(), armed,
      [](const std::string& call) { return call.find("TIOCOUTQ, [0]") != std::string::npos; }))
      << "the output queue is not polled empty between the request and the timer:\n"
      << listing;
}

}  // namespace

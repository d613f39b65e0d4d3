// The drain of a Linux tty line, against a tty whose output queue and transmitter this test
// scripts: the pty under the line is real, and a link-time stand-in of ioctl (--wrap=ioctl)
// answers TIOCOUTQ and TIOCSERGETLSR as a UART's driver would, one answer per call.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdarg.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <deque>
#include <string>

#include "linux_io/tty_line.h"

namespace {

// An answer: the value given back, or the errno of a failure when `error` is not 0.
struct Answer {
  int value;
  int error = 0;
};

bool scripted = false;
std::deque<Answer> queue_answers;  // TIOCOUTQ
std::deque<Answer> lsr_answers;    // TIOCSERGETLSR
int queue_asked = 0;
int lsr_asked = 0;

constexpr Answer kEmpty = {0};
constexpr Answer kTransmitting = {0};
constexpr Answer kTransmitterEmpty = {TIOCSER_TEMT};
constexpr Answer kNoLsr = {0, ENOTTY};
constexpr Answer kGone = {0, EIO};
constexpr int kShortBoundMs = 50;

// The next answer; the last one holds from then on.
int Give(std::deque<Answer>& answers, void* arg) {
  const Answer answer = answers.front();
  if (answers.size() > 1) answers.pop_front();
  if (answer.error != 0) {
    errno = answer.error;
    return -1;
  }
  *static_cast<int*>(arg) = answer.value;
  return 0;
}

}  // namespace

extern "C" int __real_ioctl(int fd, unsigned long request, ...);

extern "C" int __wrap_ioctl(int fd, unsigned long request, ...) {
  va_list args;
  va_start(args, request);
  void* arg = va_arg(args, void*);
  va_end(args);
  if (scripted && request == TIOCOUTQ) {
    ++queue_asked;
    return Give(queue_answers, arg);
  }
  if (scripted && request == TIOCSERGETLSR) {
    ++lsr_asked;
    return Give(lsr_answers, arg);
  }
  return __real_ioctl(fd, request, arg);
}

namespace {

struct DrainCase {
  const char* name;
  std::deque<Answer> queue;
  std::deque<Answer> lsr;
  bool stopped;  // the wake fd is readable from the start
  linux_io::TtyLine::WriteEnd end;
  int queue_asked;  // at least
  int lsr_asked;    // at least
};

class TtyDrain : public ::testing::TestWithParam<DrainCase> {
 protected:
  void SetUp() override {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    std::string error;
    ASSERT_TRUE(line_.Open(ptsname(master_), error)) << error;
    ASSERT_EQ(pipe2(wake_, O_CLOEXEC | O_NONBLOCK), 0);
  }
  void TearDown() override {
    scripted = false;
    line_.Close();
    close(master_);
    close(wake_[0]);
    close(wake_[1]);
  }

  int master_ = -1;
  int wake_[2] = {-1, -1};
  linux_io::TtyLine line_;
};

TEST_P(TtyDrain, WaitsForTheQueueAndTheTransmitter) {
  const DrainCase& c = GetParam();
  queue_answers = c.queue;
  lsr_answers = c.lsr;
  if (c.stopped) {
    ASSERT_EQ(write(wake_[1], "", 1), 1);
  }
  std::string error;
  scripted = true;
  const linux_io::TtyLine::WriteEnd end = line_.Drain(wake_[0], kShortBoundMs, error);
  scripted = false;
  EXPECT_EQ(static_cast<int>(end), static_cast<int>(c.end)) << error;
  EXPECT_GE(queue_asked, c.queue_asked);
  EXPECT_GE(lsr_asked, c.lsr_asked);
}

using End = linux_io::TtyLine::WriteEnd;

INSTANTIATE_TEST_SUITE_P(
    Drivers, TtyDrain,
    ::testing::Values(
        DrainCase{"QueueThenTransmitter",
                  {{3}, kEmpty},
                  {kTransmitting, kTransmitterEmpty},
                  false,
                  End::kDone,
                  2,
                  2},
        DrainCase{"NoLsrToTell", {kEmpty}, {kNoLsr}, false, End::kDone, 1, 1},
        DrainCase{"QueueNeverEmpties", {{5}}, {kTransmitterEmpty}, false, End::kTimedOut, 2, 0},
        DrainCase{
            "TransmitterNeverEmpties", {kEmpty}, {kTransmitting}, false, End::kTimedOut, 2, 2},
        DrainCase{"FarEndGone", {kGone}, {kTransmitterEmpty}, false, End::kDone, 1, 0},
        DrainCase{"StopWhileWaiting", {{5}}, {kTransmitterEmpty}, true, End::kWoken, 1, 0}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace

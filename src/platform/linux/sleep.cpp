// The delay primitive: a timer at the deadline and the signals' wake pipe, in one poll.
#include "platform/linux/sleep.h"

#include <poll.h>
#include <sys/timerfd.h>
#include <time.h>

#include "platform/linux/signals.h"

namespace linux_host {

namespace {

constexpr long kNsPerS = 1000000000;
constexpr long kNsPerMs = 1000000;

bool Before(const timespec& a, const timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// One timer for every delay of the run; the process's end closes it. -1 when none could be
// made.
int DelayTimer() {
  static const int timer = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
  return timer;
}

}  // namespace

void Sleep(uint16_t ms) {
  timespec deadline{};
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += ms / 1000;
  deadline.tv_nsec += static_cast<long>(ms % 1000) * kNsPerMs;
  if (deadline.tv_nsec >= kNsPerS) {
    deadline.tv_sec += 1;
    deadline.tv_nsec -= kNsPerS;
  }
  // A timer at an absolute deadline fires on time; a poll timeout would be given the kernel's
  // timer slack, 0.1 % of the wait. Without a timer, the poll's own timeout serves. A timer
  // that fired stays readable until it is armed again.
  const int timer = DelayTimer();
  const itimerspec at = {{0, 0}, deadline};
  const bool timed = timer >= 0 && timerfd_settime(timer, TFD_TIMER_ABSTIME, &at, nullptr) == 0;
  for (;;) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (!Before(now, deadline)) return;
    timespec left = {deadline.tv_sec - now.tv_sec, deadline.tv_nsec - now.tv_nsec};
    if (left.tv_nsec < 0) {
      left.tv_sec -= 1;
      left.tv_nsec += kNsPerS;
    }
    pollfd fds[2] = {{WakeFd(), POLLIN, 0}, {timed ? timer : -1, POLLIN, 0}};
    ppoll(fds, 2, timed ? nullptr : &left, nullptr);
    // A signal ends the sleep; the caller ends the run.
    if (fds[0].revents != 0) return;
  }
}

}  // namespace linux_host

/*
 * Turns SIGINT and SIGTERM into a flag and a readable descriptor, so that a loop can sleep in poll
 * and still end promptly, and supplies the clock against which deadlines are measured.
 */
#include "tools/dt510-meter/stop.h"

#include <signal.h>

#include <atomic>

#include "linux_io/monotonic_clock.h"
#include "linux_io/wake_pipe.h"

namespace meter_tool {

namespace {

std::atomic<bool> stop_requested{false};
linux_io::WakePipe stop_pipe;

void OnStopSignal(int) {
  // The flag is set before the wake, so a loop woken by the pipe finds it set.
  stop_requested.store(true);
  stop_pipe.Wake();
}

uint64_t MonotonicUs() {
  return static_cast<uint64_t>(linux_io::MonotonicNs()) / 1000u;
}

}  // namespace

uint64_t NowUs() {
  static const uint64_t start = MonotonicUs();
  return MonotonicUs() - start;
}

bool InstallStopSignals() {
  // The pipe is opened before the handlers are installed, because a handler may write to it at
  // once.
  if (!stop_pipe.Open()) return false;
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  if (sigaction(SIGINT, &action, nullptr) != 0 || sigaction(SIGTERM, &action, nullptr) != 0)
    return false;
  return true;
}

int StopFd() {
  return stop_pipe.ReadFd();
}

bool StopRequested() {
  return stop_requested.load();
}

}  // namespace meter_tool

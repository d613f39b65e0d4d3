#include "tools/dt510-meter/stop.h"

#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

namespace meter_tool {

namespace {

std::atomic<bool> stop_requested{false};
int stop_pipe[2] = {-1, -1};

void OnStopSignal(int) {
  stop_requested.store(true);
  const char byte = 1;
  [[maybe_unused]] const ssize_t ignored = write(stop_pipe[1], &byte, 1);
}

uint64_t MonotonicUs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

}  // namespace

uint64_t NowUs() {
  static const uint64_t start = MonotonicUs();
  return MonotonicUs() - start;
}

bool InstallStopSignals() {
  if (pipe2(stop_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  if (sigaction(SIGINT, &action, nullptr) != 0 || sigaction(SIGTERM, &action, nullptr) != 0)
    return false;
  signal(SIGPIPE, SIG_IGN);
  return true;
}

int StopFd() {
  return stop_pipe[0];
}

bool StopRequested() {
  return stop_requested.load();
}

}  // namespace meter_tool

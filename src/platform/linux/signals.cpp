#include "platform/linux/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

#include "core/seam.h"

namespace linux_pc {

namespace {

std::atomic<int> pending_signal{0};
int wake_pipe[2] = {-1, -1};

void OnStopSignal(int number) {
  int none = 0;
  pending_signal.compare_exchange_strong(none, number);
  const char byte = 1;
  [[maybe_unused]] const ssize_t ignored = write(wake_pipe[1], &byte, 1);
}

}  // namespace

void InstallSignals() {
  if (pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) wake_pipe[0] = wake_pipe[1] = -1;
  signal(SIGPIPE, SIG_IGN);
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a blocked console write returns EINTR and the signal is seen at once.
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

int WakeFd() {
  return wake_pipe[0];
}

void EndOnPendingSignal() {
  // Taken once: the release that follows passes through the port operations again.
  int number = pending_signal.load();
  if (number > 0 && pending_signal.compare_exchange_strong(number, -1))
    EndProgram(static_cast<uint8_t>(ExitSignalBase + number));
}

}  // namespace linux_pc

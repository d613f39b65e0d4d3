#include "platform/linux/signals.h"

#include <signal.h>

#include <atomic>
#include <cstdint>

#include "core/seam.h"
#include "host/wake_pipe.h"

namespace linux_pc {

namespace {

std::atomic<int> pending_signal{0};
host::WakePipe wake_pipe;

void OnStopSignal(int number) {
  int none = 0;
  pending_signal.compare_exchange_strong(none, number);
  wake_pipe.Wake();
}

}  // namespace

void InstallSignals() {
  wake_pipe.Open();
  signal(SIGPIPE, SIG_IGN);
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a blocked console write returns EINTR and the signal is seen at once.
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

int WakeFd() {
  return wake_pipe.ReadFd();
}

void EndOnPendingSignal() {
  // Taken once: the release that follows passes through the port operations again.
  int number = pending_signal.load();
  if (number > 0 && pending_signal.compare_exchange_strong(number, -1))
    EndProgram(static_cast<uint8_t>(ExitSignalBase + number));
}

}  // namespace linux_pc

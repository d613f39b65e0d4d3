/*
 * Hands the hosted PC one table of Linux functions, once the signal handlers are installed, and
 * owns the four lines that table gives out by reference.
 */
#include "platform/linux/host.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <array>

#include "platform/hosted/hosted_pc.h"
#include "platform/linux/signals.h"
#include "platform/linux/tty_com_line.h"

namespace linux_pc {

namespace {

std::array<TtyComLine, 4> lines = {TtyComLine(0), TtyComLine(1), TtyComLine(2), TtyComLine(3)};

hosted_pc::Line& LineOf(int index) {
  return lines[static_cast<size_t>(index)];
}

// The new thread inherits every ending signal blocked, so they reach the main flow.
void StartWithoutStops(const std::function<void()>& start) {
  const sigset_t ending_signals = EndingSignals();
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &ending_signals, &previous);
  start();
  // Puts back the saved mask instead of unblocking the set, so a signal the caller had already
  // blocked stays blocked.
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

[[noreturn]] void Exit(uint8_t status) {
  // Static destructors do not run here, so `lines` is not destroyed while another thread may still
  // use it.
  _exit(status);
}

constexpr hosted_pc::Host kLinuxHost = {LineOf, EndOnPendingSignal, Sleep, StartWithoutStops, Exit};

}  // namespace

void MachineStartup() {
  InstallSignals();
  hosted_pc::MachineStartup(kLinuxHost);
}

}  // namespace linux_pc

#include "platform/linux/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/seam.h"
#include "linux_io/wake_pipe.h"

namespace linux_host {

namespace {

// Every signal whose default action ends the process and that a handler can take, but those
// that report a fault of the program itself (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP,
// SIGSYS, SIGABRT): there the process must end at the fault. SIGKILL and SIGSTOP cannot be
// caught; SIGTSTP, SIGTTIN, SIGTTOU and SIGCONT stop and resume the run as they would any
// program; SIGPIPE and SIGXFSZ are ignored from the start (linux_io/write_signals.h). The
// real-time signals, which end the process too, follow the table.
constexpr int kEndingSignals[] = {
    SIGHUP,   // the terminal or the session went away
    SIGINT,   // Ctrl-C
    SIGQUIT,  // Ctrl-backslash
    SIGTERM, SIGUSR1, SIGUSR2,   SIGALRM, SIGVTALRM, SIGPROF,
    SIGXCPU,  // over the CPU limit (ulimit -t)
    SIGIO,   SIGPWR,  SIGSTKFLT,
};

std::atomic<int> pending_signal{0};
linux_io::WakePipe wake_pipe;

template <typename Visit>
void ForEachEndingSignal(Visit visit) {
  for (const int number : kEndingSignals) visit(number);
  for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) visit(number);
}

void OnEndingSignal(int number) {
  int none = 0;
  pending_signal.compare_exchange_strong(none, number);
  wake_pipe.Wake();
}

// The signals ignored when the program started, from one read of the process's state (the
// SigIgn mask of /proc/self/status, bit n - 1 for signal n); without /proc, one query each.
class IgnoredAtStart {
 public:
  IgnoredAtStart() {
    const int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    char status[4096];
    const ssize_t got = read(fd, status, sizeof status - 1);
    close(fd);
    if (got <= 0) return;
    status[got] = '\0';
    const char* line = std::strstr(status, "\nSigIgn:\t");
    if (line == nullptr) return;
    mask_ = std::strtoull(line + std::strlen("\nSigIgn:\t"), nullptr, 16);
    known_ = true;
  }

  bool operator()(int number) const {
    if (known_) return ((mask_ >> (number - 1)) & 1) != 0;
    struct sigaction current {};
    return sigaction(number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
  }

 private:
  bool known_ = false;
  uint64_t mask_ = 0;
};

}  // namespace

sigset_t EndingSignals() {
  sigset_t set;
  sigemptyset(&set);
  ForEachEndingSignal([&set](int number) { sigaddset(&set, number); });
  return set;
}

void InstallSignals() {
  wake_pipe.Open();
  struct sigaction action {};
  action.sa_handler = OnEndingSignal;
  // One handler at a time; only the first signal counts.
  action.sa_mask = EndingSignals();
  // No SA_RESTART: a blocked console write returns EINTR and the signal is seen at once.
  const IgnoredAtStart ignored;
  ForEachEndingSignal([&action, &ignored](int number) {
    if (!ignored(number)) sigaction(number, &action, nullptr);
  });
}

int WakeFd() {
  return wake_pipe.ReadFd();
}

void EndOnPendingStop() {
  // Taken once: the release that follows passes through the port operations again.
  int number = pending_signal.load();
  if (number > 0 && pending_signal.compare_exchange_strong(number, -1))
    EndProgram(static_cast<uint8_t>(ExitSignalBase + number));
}

}  // namespace linux_host

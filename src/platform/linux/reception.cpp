// The receive side of each host line: the thread waits on the tty and hands each byte to its
// UART, which raises the receive interrupt. The next byte is taken off the host only after
// RBR was read, so the UART never overruns; the host's buffer holds the rest meanwhile.
#include "platform/linux/reception.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/tty_line.h"
#include "platform/linux/machine.h"

namespace linux_pc {

namespace {

// A plain pthread: its start takes no heap state that the thread would free, so the thread
// never touches malloc and glibc gives it no arena of its own.
struct Reception {
  int uart = 0;
  int fd = -1;
  pthread_t thread{};
  int stop_pipe[2] = {-1, -1};
};

std::vector<Reception*> receptions;
bool stopping = false;  // guarded by MachineLock()

void Receive(int uart, int fd, int stop_fd) {
  uint8_t bytes[64];
  for (;;) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    // A line that is gone (the device unplugged, the pty's far end closed) ends reception
    // for good; the run goes on with what has arrived.
    if ((fds[0].revents & POLLIN) == 0) {
      if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return;
      continue;
    }
    const ssize_t got = read(fd, bytes, sizeof bytes);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (got <= 0) return;
    std::unique_lock<std::mutex> lock(MachineLock());
    for (ssize_t i = 0; i < got && !stopping; ++i) {
      LineReceived(uart, bytes[i]);
      MachineChanged().notify_all();
      ServeInterrupts(uart, lock, stopping);
    }
    if (stopping) return;
  }
}

void* RunReception(void* context) {
  const auto* reception = static_cast<const Reception*>(context);
  Receive(reception->uart, reception->fd, reception->stop_pipe[0]);
  return nullptr;
}

}  // namespace

bool StartReception(int uart, const host::TtyLine& tty, std::string& error) {
  auto* reception = new Reception;
  reception->uart = uart;
  reception->fd = tty.Fd();
  if (pipe2(reception->stop_pipe, O_CLOEXEC) != 0) {
    error = std::string("cannot start reception: ") + std::strerror(errno);
    delete reception;
    return false;
  }
  // The thread inherits the stop signals blocked, so they reach the main flow, whose blocked
  // write or wait they must interrupt.
  sigset_t stop_signals, previous;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, &previous);
  const int failed = pthread_create(&reception->thread, nullptr, RunReception, reception);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (failed != 0) {
    error = std::string("cannot start reception: ") + std::strerror(failed);
    close(reception->stop_pipe[0]);
    close(reception->stop_pipe[1]);
    delete reception;
    return false;
  }
  receptions.push_back(reception);
  return true;
}

void StopReception() {
  {
    std::lock_guard<std::mutex> guard(MachineLock());
    stopping = true;
    MachineChanged().notify_all();
  }
  for (Reception* reception : receptions) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = write(reception->stop_pipe[1], &byte, 1);
    pthread_join(reception->thread, nullptr);
    close(reception->stop_pipe[0]);
    close(reception->stop_pipe[1]);
    delete reception;
  }
  receptions.clear();
}

}  // namespace linux_pc

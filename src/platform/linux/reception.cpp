// The receive side of each host line: the thread waits on the tty, reads what it holds in one
// call and hands the bytes to the UART one at a time, each raising the receive interrupt. The
// next byte goes into RBR only after RBR was read, so the UART never overruns; the queue and
// the host's buffer hold the rest meanwhile.
#include "platform/linux/reception.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <string>
#include <vector>

#include "linux_io/tty_line.h"
#include "platform/hosted/hosted_pc.h"
#include "platform/linux/signals.h"

namespace linux_pc {

using hosted_pc::LineReceived;
using hosted_pc::MachineChanged;
using hosted_pc::MachineLock;
using hosted_pc::ServeInterrupts;

namespace {

// What 250 ms gather at 9600 bit/s.
constexpr size_t kQueueSize = 256;
// While the main flow waits, nothing can see the ring until the wait is over, so the thread
// lets the tty gather the bytes instead of waking for each, and takes them this often: at
// 115200 bit/s that is 2.9 KB, inside the 4 KB the tty holds.
constexpr int kGatherMs = 250;

// A plain pthread: its start takes no heap state that the thread would free, so the thread
// never touches malloc and glibc gives it no arena of its own.
struct Reception {
  int uart = 0;
  int fd = -1;
  pthread_t thread{};
  int control_pipe[2] = {-1, -1};  // a byte: look at `stopping` and `take_requested`
  bool take_requested = false;     // guarded by MachineLock()
  bool ended = false;              // guarded by MachineLock(): the thread has returned
};

std::vector<Reception*> receptions;
bool stopping = false;      // guarded by MachineLock()
bool main_waiting = false;  // guarded by MachineLock(): in a wait, until TakeWhatArrived()
// Announces only the end of a take: the main flow waiting for it is not woken by every change
// of the machine while the bytes go in.
std::condition_variable taken;

// Reads what the tty holds: the count, 0 when it holds nothing, -1 when the line is gone (the
// device unplugged, the pty's far end closed).
ssize_t ReadLine(int fd, uint8_t* bytes, size_t size) {
  for (;;) {
    const ssize_t got = read(fd, bytes, size);
    if (got > 0) return got;
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno == EAGAIN) return 0;
    return -1;
  }
}

// With the lock held: each byte into RBR in turn, the receive interrupt served for each.
void Deliver(int uart, const uint8_t* bytes, ssize_t count, std::unique_lock<std::mutex>& lock) {
  for (ssize_t i = 0; i < count && !stopping; ++i) {
    LineReceived(uart, bytes[i]);
    MachineChanged().notify_all();
    ServeInterrupts(uart, lock, stopping);
  }
}

void Receive(Reception& r) {
  uint8_t queue[kQueueSize];
  bool line_up = true;
  bool gathering = false;
  for (;;) {
    // A line that is gone is not polled again; the run goes on with what has arrived.
    pollfd fds[2] = {{line_up && !gathering ? r.fd : -1, POLLIN, 0},
                     {r.control_pipe[0], POLLIN, 0}};
    const int ready = poll(fds, 2, gathering ? kGatherMs : -1);
    if (ready < 0 && errno != EINTR) return;
    if (fds[1].revents != 0) {
      char signals[16];
      [[maybe_unused]] const ssize_t ignored = read(r.control_pipe[0], signals, sizeof signals);
    }
    bool take = false;
    {
      std::lock_guard<std::mutex> guard(MachineLock());
      if (stopping) return;
      take = r.take_requested || (gathering && ready == 0);
      gathering = main_waiting && !r.take_requested;
    }
    bool more = line_up && ((fds[0].revents & POLLIN) != 0 || take);
    if (line_up && !more && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) line_up = false;
    while (more) {
      const ssize_t got = ReadLine(r.fd, queue, sizeof queue);
      if (got < 0) line_up = false;
      std::unique_lock<std::mutex> lock(MachineLock());
      Deliver(r.uart, queue, got, lock);
      if (stopping) return;
      // Taking what arrived goes on until a read leaves the tty empty.
      more = take && got == static_cast<ssize_t>(sizeof queue);
    }
    if (take) {
      std::lock_guard<std::mutex> guard(MachineLock());
      if (r.take_requested) {
        r.take_requested = false;
        taken.notify_all();
      }
    }
  }
}

void* RunReception(void* context) {
  auto& reception = *static_cast<Reception*>(context);
  Receive(reception);
  std::lock_guard<std::mutex> guard(MachineLock());
  reception.ended = true;
  reception.take_requested = false;
  taken.notify_all();
  return nullptr;
}

void Signal(const Reception& r) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t ignored = write(r.control_pipe[1], &byte, 1);
}

}  // namespace

// Called with the machine's lock held, as the tty is claimed: that lock guards `receptions`.
bool StartReception(int uart, const linux_io::TtyLine& tty, std::string& error) {
  auto* reception = new Reception;
  reception->uart = uart;
  reception->fd = tty.Fd();
  if (pipe2(reception->control_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    error = std::string("cannot start reception: ") + std::strerror(errno);
    delete reception;
    return false;
  }
  // The thread inherits every ending signal blocked, so they reach the main flow, whose
  // blocked write or wait they must interrupt.
  const sigset_t ending_signals = EndingSignals();
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &ending_signals, &previous);
  const int failed = pthread_create(&reception->thread, nullptr, RunReception, reception);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (failed != 0) {
    error = std::string("cannot start reception: ") + std::strerror(failed);
    close(reception->control_pipe[0]);
    close(reception->control_pipe[1]);
    delete reception;
    return false;
  }
  receptions.push_back(reception);
  return true;
}

void GatherWhileWaiting() {
  std::lock_guard<std::mutex> guard(MachineLock());
  main_waiting = true;
}

void TakeWhatArrived() {
  std::unique_lock<std::mutex> lock(MachineLock());
  main_waiting = false;
  for (Reception* reception : receptions) {
    if (reception->ended) continue;
    reception->take_requested = true;
    Signal(*reception);
  }
  taken.wait(lock, [] {
    if (stopping) return true;
    for (const Reception* reception : receptions)
      if (reception->take_requested) return false;
    return true;
  });
}

void StopReception() {
  {
    std::lock_guard<std::mutex> guard(MachineLock());
    stopping = true;
    MachineChanged().notify_all();
  }
  for (Reception* reception : receptions) {
    Signal(*reception);
    pthread_join(reception->thread, nullptr);
    close(reception->control_pipe[0]);
    close(reception->control_pipe[1]);
    delete reception;
  }
  receptions.clear();
}

}  // namespace linux_pc

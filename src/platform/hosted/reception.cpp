// The receive side of each open line: a thread takes what the line holds in one read and
// hands the bytes to the UART one at a time, each raising the receive interrupt. The next
// byte goes into RBR only after RBR was read, so the UART never overruns; the queue and the
// host's buffer hold the rest meanwhile.
#include <chrono>
#include <cstdint>
#include <string>
#include <system_error>

#include "platform/hosted/machine.h"

namespace hosted_pc {

namespace {

// What 250 ms gather at 9600 bit/s; the most one read takes.
constexpr size_t kQueueSize = 256;
// While the main flow waits, nothing can see the ring until the wait is over, so the thread
// lets the line gather the bytes instead of waking for each, and takes them this often: at
// 115200 bit/s that is 2.9 KB, inside the 4 KB a tty holds.
constexpr auto kGather = std::chrono::milliseconds(250);

struct Reception {
  Machine& m;
  int uart;
  Line& line;

  Port& port() const { return m.ports[static_cast<size_t>(uart)]; }

  // With the lock held: each byte into RBR in turn, the receive interrupt served for each.
  void Deliver(const uint8_t* bytes, ptrdiff_t count, std::unique_lock<std::mutex>& guard) {
    for (ptrdiff_t i = 0; i < count && !m.stopping; ++i) {
      // The host checks no parity and marks no errors: every byte arrives clean.
      m.uarts[static_cast<size_t>(uart)].Receive(bytes[i], 0);
      m.changed.notify_all();
      m.ServeInterrupts(uart, guard);
    }
  }

  void Run() {
    uint8_t queue[kQueueSize];
    bool line_up = true;
    for (;;) {
      bool take = false;
      bool gathering = false;
      {
        std::unique_lock<std::mutex> guard(m.lock);
        // During a wait the line gathers; so does a line that is gone, which is not read
        // again: the run goes on with what has arrived.
        m.changed.wait_for(guard, kGather, [&] {
          return m.stopping || port().take_requested || (line_up && !m.main_waiting);
        });
        if (m.stopping) return;
        take = port().take_requested;
        gathering = m.main_waiting;
        if (!line_up && take) {
          port().take_requested = false;
          m.taken.notify_all();
          continue;
        }
        if (!line_up) continue;
      }
      // One read: at the end of a wait, what the line holds then and no more, so that a far
      // end that keeps sending cannot stretch the wait.
      const ptrdiff_t got = line.Read(queue, sizeof queue, take || gathering ? 0 : kNoTimeout);
      std::unique_lock<std::mutex> guard(m.lock);
      if (got < 0) line_up = false;
      Deliver(queue, got, guard);
      if (m.stopping) return;
      if (take) {
        port().take_requested = false;
        m.taken.notify_all();
      }
    }
  }
};

}  // namespace

bool Machine::StartReception(int index, std::string& error) {
  Port& port = ports[static_cast<size_t>(index)];
  Line& line = host.line(index);
  try {
    host.start_without_stops([&] {
      port.reception = std::thread([this, index, &line] { Reception{*this, index, line}.Run(); });
    });
  } catch (const std::system_error& failure) {
    error = std::string("cannot start reception: ") + failure.what();
    return false;
  }
  return true;
}

void Machine::GatherWhileWaiting() {
  main_waiting = true;
}

void Machine::TakeWhatArrived() {
  std::unique_lock<std::mutex> guard(lock);
  main_waiting = false;
  for (size_t i = 0; i < ports.size(); ++i) {
    if (!ports[i].reception.joinable()) continue;
    ports[i].take_requested = true;
    host.line(static_cast<int>(i)).Wake();
  }
  changed.notify_all();
  taken.wait(guard, [this] {
    if (stopping) return true;
    for (const Port& port : ports)
      if (port.take_requested) return false;
    return true;
  });
}

void Machine::StopReception() {
  {
    std::lock_guard<std::mutex> guard(lock);
    stopping = true;
    for (size_t i = 0; i < ports.size(); ++i)
      if (ports[i].reception.joinable()) host.line(static_cast<int>(i)).Wake();
    changed.notify_all();
  }
  for (Port& port : ports)
    if (port.reception.joinable()) port.reception.join();
}

}  // namespace hosted_pc

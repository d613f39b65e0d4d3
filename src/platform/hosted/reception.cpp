// The receive side of each open line: what the line holds is read at a few points only (the
// main flow's reads of the receive side, the wait's deadline and, at a rate that would fill
// the host's buffer within the wait, its gathering passes) and handed to the UART one byte at
// a time, each raising the receive interrupt. The next byte goes into RBR only after RBR was
// read, so the UART never overruns; the arrivals and the host's buffer hold the rest.
#include <algorithm>
#include <cstdint>

#include "core/seam.h"
#include "platform/hosted/hosted_pc_internal.h"

namespace hosted_pc {

namespace {

constexpr uint32_t kUsPerMs = 1000;

// How long the wait may go without a read: at most until the line's buffer is half full, at
// the fastest open line; a wait that the buffers hold whole is read only at its deadline.
uint32_t GatheringMs(const HostedPc& m, uint32_t wait_ms) {
  uint32_t every = wait_ms;
  for (size_t i = 0; i < m.ports.size(); ++i) {
    if (!m.ports[i].open || m.ports[i].gone) continue;
    const uint64_t char_us = m.uarts[i].Format().CharUs();
    if (uint64_t{wait_ms} * kUsPerMs <= kLineBufferBytes * char_us) continue;
    const uint64_t half_full_ms = kLineBufferBytes / 2 * char_us / kUsPerMs;
    every = std::min(every, static_cast<uint32_t>(std::max<uint64_t>(half_full_ms, 1)));
  }
  return every;
}

}  // namespace

void HostedPc::Gather(size_t index) {
  Port& port = ports[index];
  if (!port.open || port.gone || !port.arrivals.Empty()) return;
  Arrivals& arrivals = port.arrivals;
  const ptrdiff_t got = host.LineAt(index).Read(received[index].data(), received[index].size());
  arrivals.next = 0;
  arrivals.end = got > 0 ? static_cast<size_t>(got) : 0;
  // A line that is gone is not read again: the run goes on with what has arrived.
  if (got < 0) port.gone = true;
}

void HostedPc::ReceiveArrivals() {
  // The handler's own reads are inside one interrupt: the next byte waits for its return.
  if (in_interrupt) return;
  const auto run_handler = [this] {
    in_interrupt = true;
    ComReceiveHandler();
    in_interrupt = false;
  };
  for (bool moved = true; moved;) {
    hw::PcBoard::TakeInterrupts(run_handler, [] {});
    moved = false;
    for (size_t i = 0; i < ports.size(); ++i) {
      Arrivals& arrivals = ports[i].arrivals;
      if (arrivals.Empty() || !uarts[i].CanReceive()) continue;
      // The host checks no parity and marks no errors: every byte arrives clean.
      uarts[i].Receive(received[i][arrivals.next++], 0);
      moved = true;
    }
  }
}

void HostedPc::Wait(uint16_t ms) {
  const uint32_t every = GatheringMs(*this, ms);
  uint32_t left = ms;
  do {
    const uint32_t pass = std::min(left, every);
    host.Sleep(static_cast<uint16_t>(pass));
    // A stop that cut the sleep short ends the run here, the port released.
    host.EndOnPendingStop();
    left -= pass;
    // At the deadline, what the lines hold then and no more: a far end that keeps sending
    // cannot stretch the wait.
    for (size_t i = 0; i < ports.size(); ++i) Gather(i);
    ReceiveArrivals();
  } while (left > 0);
}

}  // namespace hosted_pc

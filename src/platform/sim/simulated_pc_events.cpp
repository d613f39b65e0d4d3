// The simulated PC's timetable: characters on both of COM1's wires, the transmitters,
// scripted arrivals, and the interrupts that they raise.
#include <algorithm>

#include "core/seam.h"
#include "platform/sim/simulated_pc.h"

namespace sim {

namespace {

// By value: the times stay in registers.
uint64_t Earliest(uint64_t a, uint64_t b) {
  return a < b ? a : b;
}

uint64_t Latest(uint64_t a, uint64_t b) {
  return a < b ? b : a;
}

}  // namespace

// Does every event up to the clock in time order, then sets the bus's next due time. At one
// time transmitters go first, so that a receiver finds every character that has started.
void SimulatedPc::RunDue() {
  if (!arrivals_sorted_) SortArrivals();
  for (;;) {
    uint64_t uart_t = hw::kNever;
    for (const hw::Uart8250& uart : uarts) uart_t = Earliest(uart_t, uart.NextEventUs());
    uint64_t meter_t = hw::kNever;
    if (meter_ && meter_->HasOutput()) {
      meter_t = Latest(Latest(meter_->NextOutputTime(), meter_free_us_), events_us_);
    }
    // A receiver's format is worked out only while its wire carries a character.
    const uint64_t far_t =
        to_far_end_.Idle() ? hw::kNever : far_end_receiver_.NextUs(to_far_end_, far_end_format());
    const uint64_t com1_t = from_far_end_.Idle()
                                ? hw::kNever
                                : com1_receiver_.NextUs(from_far_end_, uarts[hw::kCom1].Format());
    const uint64_t arrival_t =
        next_arrival_ < arrivals_.size() ? arrivals_[next_arrival_].t_us : hw::kNever;
    const uint64_t t =
        Earliest(Earliest(Earliest(uart_t, meter_t), Earliest(far_t, com1_t)), arrival_t);
    if (t > clock.now_us) {
      timed_bus.due_us = t;
      return;
    }
    events_us_ = Latest(events_us_, t);
    if (uart_t == t) {
      for (hw::Uart8250& uart : uarts) {
        uart.RunUntil(t);
        timed_bus.UartChanged(uart);
      }
    } else if (meter_t == t) {
      from_far_end_.Send(meter_->PopOutput(), meter_format_, t);
      meter_free_us_ = t + meter_format_.CharUs();
    } else if (far_t == t) {
      while (auto c = far_end_receiver_.Take(to_far_end_, far_end_format(), t)) {
        far_end_received_ += static_cast<char>(c->byte);
        if (meter_) meter_->Receive(c->byte, c->errors != 0, c->end_us);
      }
    } else if (com1_t == t) {
      while (auto c = com1_receiver_.Take(from_far_end_, uarts[hw::kCom1].Format(), t)) {
        uarts[hw::kCom1].Receive(c->byte, c->errors);
        timed_bus.UartChanged(uarts[hw::kCom1]);
      }
    } else {
      const Arrival& a = arrivals_[next_arrival_++];
      uarts[hw::kCom1].Receive(a.byte, a.errors);
      timed_bus.UartChanged(uarts[hw::kCom1]);
    }
  }
}

// The CPU takes each interrupt that the 8259 presents: the handler runs with IF clear, and
// its return restores IF.
void SimulatedPc::TakeInterrupts() {
  PcBoard::TakeInterrupts(
      [this] {
        in_receive_handler = true;
        ComReceiveHandler();
        in_receive_handler = false;
      },
      [this] { Sync(); });
}

// A busy wait: the clock runs on to each event in turn, and interrupts are taken as they come.
void SimulatedPc::Delay(uint16_t ms) {
  const uint64_t end = clock.now_us + uint64_t{ms} * 1000;
  for (;;) {
    Sync();
    if (InterruptDue()) {
      TakeInterrupts();
      continue;
    }
    if (timed_bus.due_us > end) break;
    clock.now_us = std::max(clock.now_us, timed_bus.due_us);
  }
  clock.now_us = std::max(clock.now_us, end);
  AfterCall();
}

}  // namespace sim

// The simulated CPU's side of the I/O bus: every access is one ISA bus cycle of 1 us, so a
// polling loop moves the clock, and work that falls due (characters on the wires, a
// transmitter done) is brought up to the clock before each access. A polling loop may wait on
// the bus in one step, and a trace may keep every access.
#pragma once

#include <cstdint>
#include <functional>

#include "hw/bus.h"
#include "hw/clock.h"
#include "hw/uart_8250.h"
#include "platform/sim/bus_trace.h"

namespace sim {

constexpr uint64_t kBusCycleUs = 1;

class TimedBus {
 public:
  // `polls_wait`: back-to-back repeats of a read that changes nothing take the clock in one
  // step to where the loop would first see a change. Never while tracing, since a trace keeps
  // every access. The jump is exact for a loop that does nothing but read; a loop that
  // counted its reads would see fewer of them.
  TimedBus(hw::Bus& bus, hw::Clock& clock, BusTrace& trace, bool polls_wait);
  TimedBus(const TimedBus&) = delete;
  TimedBus& operator=(const TimedBus&) = delete;

  uint8_t In(uint16_t port) {
    // A polling loop: the same read again, with nothing changed and nothing due, gives the
    // same value without going through the device.
    if (repeat_.uart != nullptr && port == repeat_.port && clock_.now_us < due_us) {
      if (trace_.enabled) Record(false, port, repeat_.value, repeat_.reg);
      if (polls_wait_ && !trace_.enabled && clock_.now_us == repeat_.end_us &&
          due_us != hw::kNever) {
        // Straight after the same read, and the value cannot change before the due work
        // runs: this read stands for every read of the loop up to the last one before
        // `due_us`, one per cycle, the last starting at due_us - 1. The clock ends where
        // that last read leaves it, so what follows (the due work after the call, then the
        // read that sees the change) happens at the same times as read by read.
        clock_.now_us = due_us;
      } else {
        clock_.now_us += kBusCycleUs;
      }
      repeat_.end_us = clock_.now_us;
      return repeat_.value;
    }
    return InDevice(port);
  }
  void Out(uint16_t port, uint8_t value);
  // The low byte reaches `port`, the high byte `port + 1`: two bus cycles.
  void OutWord(uint16_t port, uint16_t value);

  // Before an access at or after `due_us`, `run_due` brings the PC up to the clock. A
  // UART write may start a character or change a line format, so it sets `due_us` to now.
  std::function<void()> run_due;
  uint64_t due_us = hw::kNever;

  // The caller did something other than a port read (a console write, a vector, the
  // interrupt flag): the next read does not continue a polling loop.
  void EndPoll() { repeat_.end_us = hw::kNever; }
  // Due work changed `uart` (a character received, a transmitter step): a read of it may
  // give something else now.
  void UartChanged(const hw::Uart8250& uart) {
    if (repeat_.uart == &uart) repeat_.uart = nullptr;
  }

 private:
  // The latest access, when it was a UART read that changed nothing.
  struct Repeat {
    const hw::Uart8250* uart;
    uint16_t port;
    uint8_t value;
    const char* reg;
    uint64_t end_us;  // when the latest of these reads ended
  };
  uint8_t InDevice(uint16_t port);
  void Catch() {
    if (clock_.now_us >= due_us && run_due) run_due();
  }
  void Record(bool write, uint16_t port, uint8_t value, const char* reg);

  hw::Bus& bus_;
  hw::Clock& clock_;
  BusTrace& trace_;
  bool polls_wait_;
  Repeat repeat_{};
};

}  // namespace sim

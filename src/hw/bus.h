// The PC's I/O bus as the serial hardware sees it: four 8250s at their COM bases, the master
// 8259 at 20h and 21h; a port that nothing decodes reads FFh. Every access is one ISA bus
// cycle of 1 us, so a polling loop moves the clock.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "hw/bus_trace.h"
#include "hw/clock.h"
#include "hw/pic_8259.h"
#include "hw/uart_8250.h"

namespace hw {

constexpr uint64_t kBusCycleUs = 1;
constexpr uint8_t kOpenBus = 0xFF;

class Bus {
 public:
  Bus(Clock& clock, Pic8259& pic);
  Bus(const Bus&) = delete;
  Bus& operator=(const Bus&) = delete;

  // Decodes the eight ports from `base` to `uart`, whose interrupt drives `irq`.
  void AttachUart(uint16_t base, Uart8250& uart, uint8_t irq);

  uint8_t In(uint16_t port) {
    // A polling loop: the same read again, with nothing changed and nothing due, gives the
    // same value without going through the device.
    if (repeat_.uart != nullptr && port == repeat_.port && clock_.now_us < due_us &&
        repeat_.uart->changes() == repeat_.changes) {
      if (trace.enabled) Record(false, port, repeat_.value, repeat_.reg);
      if (polls_wait && !trace.enabled && clock_.now_us == repeat_.end_us && due_us != kNever) {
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

  // Work that falls due at a time (characters on the line, a transmitter done): before an
  // access at or after `due_us`, `run_due` brings the machine up to the clock. A UART write
  // may start a character or change a line format, so it sets `due_us` to now.
  std::function<void()> run_due;
  uint64_t due_us = kNever;

  // A polling loop waits on the bus: back-to-back repeats of a side-effect-free read take
  // the clock in one step to where the loop would first see a change. Never while tracing,
  // since a trace keeps every access. The jump is exact for a loop that does nothing but
  // read; a loop that counted its reads would see fewer of them.
  bool polls_wait = false;
  // The caller did something other than a port read (a console write, a vector, the
  // interrupt flag): the next read does not continue a polling loop.
  void EndPoll() { repeat_.end_us = kNever; }

  BusTrace trace;

 private:
  struct Slot {
    uint16_t base;
    Uart8250* uart;
    uint8_t irq;
    bool level;
  };
  // A UART decodes eight ports from its base: one entry per eight ports below 400h.
  static constexpr size_t kDecodeBlocks = 0x400 >> 3;
  struct Repeat {
    Uart8250* uart;
    uint16_t port;
    uint8_t value;
    uint32_t changes;
    const char* reg;
    uint64_t end_us;  // when the latest of these reads ended
  };
  uint8_t InDevice(uint16_t port);
  Slot* Decode(uint16_t port) {
    if (port >= 0x400) return nullptr;
    const uint8_t index = decode_[port >> 3];
    return index == 0 ? nullptr : &uarts_[index - 1u];
  }
  void Catch() {
    if (clock_.now_us >= due_us && run_due) run_due();
  }
  void Record(bool write, uint16_t port, uint8_t value, const char* reg);
  void IrqChanged(uint8_t irq);

  Clock& clock_;
  Pic8259& pic_;
  std::array<Slot, 4> uarts_{};
  size_t uart_count_ = 0;
  std::array<uint8_t, kDecodeBlocks> decode_{};  // slot index + 1, or 0
  Repeat repeat_{};  // the latest access, when it was a UART read without side effects
};

}  // namespace hw

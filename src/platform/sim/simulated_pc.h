// One simulated PC: the PC board on a virtual clock, a console, and what is on the far end of
// COM1's wires.
#pragma once

#include <csetjmp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "hw/line_format.h"
#include "hw/pc_board.h"
#include "hw/wire.h"
#include "meter/meter.h"
#include "platform/sim/bus_trace.h"
#include "platform/sim/timed_bus.h"

namespace sim {

// A character that reaches COM1's receiver at `t_us`, with its LSR error bits.
struct Arrival {
  uint64_t t_us;
  uint8_t byte;
  uint8_t errors = 0;
};

// The time of one character at 9600 bit/s with 10 bits.
constexpr uint64_t kCharUs9600 = 1042;

struct SimulatedPcConfig : hw::BoardSetup {
  // A polling loop waits on the bus in one step instead of read by read (sim::TimedBus): the
  // same run, only faster. Off, every read of the loop is simulated.
  bool polls_wait = true;
};

class SimulatedPc : public hw::PcBoard {
 public:
  explicit SimulatedPc(const SimulatedPcConfig& config = {});

  // The program's port accesses and CPU steps, when enabled.
  BusTrace trace;
  // The bus as the program's port accesses reach it.
  TimedBus timed_bus;

  // COM1's far end: the meter through the wire at the meter's own format, and characters
  // delivered straight into COM1's receiver at set times. Without a meter the far end still
  // listens at 9600 7E1, so what COM1 sends can be read.
  void ConnectMeter(const meter::Settings& settings);
  void Arrive(const Arrival& arrival);
  void Arrive(std::vector<Arrival> arrivals);
  // `text` arriving from `first_us` on, one character each `spacing_us`.
  void ArriveText(std::string_view text, uint64_t first_us, uint64_t spacing_us = kCharUs9600);
  const std::string& far_end_received() const { return far_end_received_; }
  hw::LineFormat far_end_format() const;

  // What the receive handler read from COM1: the text that the program takes as the reply at
  // the end of its wait (of which it keeps the first 255 characters). Virtual time stands
  // still after the wait, so nothing arrives later.
  std::string reply;
  bool in_receive_handler = false;

  // Console output; the line with index `fail_console_line` (from 0) fails to write.
  std::string console;
  int fail_console_line = -1;
  bool WriteConsoleLine(const char* bytes, uint16_t count);

  // Platform operations. After each call that the core makes, due work is done and pending
  // interrupts are taken.
  void AfterCall() {
    Sync();
    if (InterruptDue()) TakeInterrupts();
  }
  void Sync() {
    if (clock.now_us >= timed_bus.due_us) RunDue();
  }
  void Delay(uint16_t ms);
  void TakeInterrupts();

  // Runs `body` until it returns or the program ends; the exit status if it ended. Objects
  // with destructors must not live in `body`'s frames across a call that can end the
  // program: the end jumps straight back here.
  std::optional<uint8_t> Guarded(void (*body)(void*), void* context);
  template <class F>
  std::optional<uint8_t> Guarded(F&& body) {
    using Body = std::remove_reference_t<F>;
    return Guarded([](void* f) { (*static_cast<Body*>(f))(); }, &body);
  }
  [[noreturn]] void End(uint8_t status);

 private:
  void RunDue();
  void SortArrivals();

  std::optional<meter::Meter> meter_;
  hw::LineFormat meter_format_;
  hw::Wire to_far_end_;
  hw::Wire from_far_end_;
  hw::LineReceiver far_end_receiver_;
  hw::LineReceiver com1_receiver_;
  uint64_t meter_free_us_ = 0;
  uint64_t events_us_ = 0;  // the time of the latest event done
  std::string far_end_received_;
  std::vector<Arrival> arrivals_;
  size_t next_arrival_ = 0;
  bool arrivals_sorted_ = true;
  int console_lines_ = 0;
  std::jmp_buf* end_jump_ = nullptr;
  uint8_t end_status_ = 0;
};

// The simulated PC that the platform functions act on, for the lifetime of this object. Taking
// a PC into use starts the program afresh: all module state zero.
class ScopedSimulatedPc {
 public:
  explicit ScopedSimulatedPc(SimulatedPc& pc);
  ~ScopedSimulatedPc();
  ScopedSimulatedPc(const ScopedSimulatedPc&) = delete;
  ScopedSimulatedPc& operator=(const ScopedSimulatedPc&) = delete;

 private:
  SimulatedPc* previous_;
};

[[noreturn]] void NoPc();
extern SimulatedPc* current_pc;
inline SimulatedPc& CurrentPc() {
  if (current_pc == nullptr) NoPc();
  return *current_pc;
}

}  // namespace sim

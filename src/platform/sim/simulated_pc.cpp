/*
 * Sets up the PC's far end and its input, and starts and ends the program on it. Scripted arrivals
 * queue up until RunDue delivers them; adding one, or a meter, sets due_us to 0, so the next Sync
 * or bus access runs RunDue, which works out the real due time. The program runs inside Guarded,
 * and End leaves it by a longjmp back there.
 */
#include "platform/sim/simulated_pc.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "core/seam.h"

namespace sim {

namespace {

bool Earlier(const Arrival& a, const Arrival& b) {
  return a.t_us < b.t_us;
}

}  // namespace

SimulatedPc* current_pc = nullptr;

SimulatedPc::SimulatedPc(const SimulatedPcConfig& config)
    : hw::PcBoard(true, config), timed_bus(bus, clock, trace, config.polls_wait) {
  uarts[hw::kCom1].hooks.transmit = [this](const hw::TxChar& c) {
    to_far_end_.Send(c.byte, c.format, c.start_us);
  };
  timed_bus.run_due = [this] { RunDue(); };
  timed_bus.due_us = 0;
}

void SimulatedPc::ConnectMeter(const meter::Settings& settings) {
  meter_.emplace(settings);
  meter_format_ = meter_->LineFormat();
  timed_bus.due_us = 0;
}

hw::LineFormat SimulatedPc::far_end_format() const {
  static const hw::LineFormat kListening = hw::LineFormat::FromRate(9600, 7, 'E', 1);
  return meter_ ? meter_format_ : kListening;
}

// Arrivals may be given in any order; they are put in time order once, when the PC next
// looks at them. Arrivals at the same time keep the order they were given in.
void SimulatedPc::Arrive(const Arrival& arrival) {
  // Comparing with the last entry is enough: given 5, 9, 7, the 7 clears the flag.
  if (!arrivals_.empty() && arrival.t_us < arrivals_.back().t_us) arrivals_sorted_ = false;
  arrivals_.push_back(arrival);
  timed_bus.due_us = 0;
}

void SimulatedPc::Arrive(std::vector<Arrival> arrivals) {
  // Delivered arrivals stay in the list, and next_arrival_ indexes it, so only a list that is
  // still empty can be replaced whole.
  if (!arrivals_.empty()) {
    arrivals_.reserve(arrivals_.size() + arrivals.size());
    for (const Arrival& a : arrivals) Arrive(a);
    return;
  }
  arrivals_sorted_ = std::is_sorted(arrivals.begin(), arrivals.end(), Earlier);
  arrivals_ = std::move(arrivals);
  timed_bus.due_us = 0;
}

void SimulatedPc::SortArrivals() {
  // Entries before next_arrival_ are already delivered and must keep their places.
  std::stable_sort(arrivals_.begin() + static_cast<std::ptrdiff_t>(next_arrival_), arrivals_.end(),
                   Earlier);
  arrivals_sorted_ = true;
}

void SimulatedPc::ArriveText(std::string_view text, uint64_t first_us, uint64_t spacing_us) {
  for (size_t i = 0; i < text.size(); ++i) {
    Arrival arrival{first_us + i * spacing_us, static_cast<uint8_t>(text[i])};
    Arrive(arrival);
  }
}

bool SimulatedPc::WriteConsoleLine(const char* bytes, uint16_t count) {
  // Failed lines count too, so one index fails once; -1 matches no line.
  if (console_lines_++ == fail_console_line) return false;
  console.append(bytes, count);
  return true;
}

std::optional<uint8_t> SimulatedPc::Guarded(void (*body)(void*), void* context) {
  if (end_jump_ != nullptr) {
    std::fputs("sim::SimulatedPc::Guarded: already running\n", stderr);
    std::abort();
  }
  std::jmp_buf env;
  end_jump_ = &env;
  if (setjmp(env) != 0) {
    end_jump_ = nullptr;
    return end_status_;
  }
  body(context);
  end_jump_ = nullptr;
  return std::nullopt;
}

void SimulatedPc::End(uint8_t status) {
  // Kept in a member because longjmp turns a value of 0 into 1, which would lose status 0.
  end_status_ = status;
  if (end_jump_ == nullptr) {
    std::fprintf(stderr, "sim: the program ended with status %u outside SimulatedPc::Guarded\n",
                 status);
    std::abort();
  }
  std::longjmp(*end_jump_, 1);
}

ScopedSimulatedPc::ScopedSimulatedPc(SimulatedPc& pc) : previous_(current_pc) {
  // Set before ProgramStartup, so a platform function called from there would find this PC.
  current_pc = &pc;
  ProgramStartup();
}

ScopedSimulatedPc::~ScopedSimulatedPc() {
  current_pc = previous_;
}

void NoPc() {
  std::fputs("sim: a platform function was called without a simulated PC in use\n", stderr);
  std::abort();
}

}  // namespace sim

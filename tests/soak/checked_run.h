// One measurement run on a fresh simulated PC whose COM1 receives scripted characters, checked
// in full against the oracle: exit status, the port released, the request on the line, the
// interrupts taken, the registers and the report byte for byte. Shared by the soak and the
// fuzzer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/sim/simulated_pc.h"

namespace soak {

// Arrivals closer than this could overrun the UART while its handler runs; the scripts keep
// them apart, so every byte in the window is one interrupt and one byte in the ring.
constexpr uint64_t kMinSpacingUs = 4;
constexpr size_t kMaxArrivals = 60000;

// Times of a run with a silent line: the first instant at which an arrival is taken by the
// receive interrupt (ComOpen done), the request's first character put on the line, the end of
// the request on the line and the drain.
struct Timeline {
  uint64_t open_us;
  uint64_t request_start_us;
  uint64_t request_sent_us;
  uint64_t drain_us;
  // From the drain to the end of the run: ComClose's bus cycles; the report costs no time.
  uint64_t drain_to_end_us;
};
const Timeline& SilentTimeline();

// Sorts the arrivals, moves those before SilentTimeline().open_us up to it, spreads them to
// kMinSpacingUs and keeps at most kMaxArrivals.
void Normalize(std::vector<sim::Arrival>& arrivals);

struct Outcome {
  bool ok = true;
  std::string failure;  // what differed, for a report
  std::string text;     // the text the oracle expects the drain to have returned
};

// `arrivals` must be normalized. The drain's instant is the run's end less drain_to_end_us,
// and it must lie where the oracle's own timeline puts it; with `trace` the run is also traced
// and that instant checked against ComClose's first access.
Outcome CheckedRun(std::vector<sim::Arrival> arrivals, bool trace = false);

}  // namespace soak

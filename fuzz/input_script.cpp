#include "input_script.h"

#include <algorithm>

#include "checked_run.h"

namespace fuzz {
namespace {

// Just over a ring's worth, so that a flood can still wrap it; each arrival is an interrupt,
// and longer floods only slow the search.
constexpr size_t kMaxFuzzArrivals = 9000;

// One segment as it reaches the line: `total` arrivals from `start`, `spacing` apart, the
// characters repeated in turn.
struct Segment {
  uint64_t start;
  uint64_t spacing;
  const uint8_t* chars;
  size_t count;
  size_t total;
  uint8_t errors;
};

// The segments of an input, the last one cut where the arrivals reach kMaxFuzzArrivals.
std::vector<Segment> Segments(const uint8_t* data, size_t size) {
  const soak::Timeline& when = soak::SilentTimeline();
  std::vector<Segment> segments;
  uint64_t previous_end = when.open_us;
  size_t arrivals = 0;
  size_t at = 0;
  while (at + 5 <= size && arrivals < kMaxFuzzArrivals) {
    const uint8_t anchor = data[at];
    const auto offset = static_cast<uint16_t>(data[at + 1] | data[at + 2] << 8);
    const uint8_t spacing_code = data[at + 3];
    const size_t count = std::min<size_t>(data[at + 4], size - at - 5);
    const uint8_t* chars = data + at + 5;
    at += 5 + count;
    if (count == 0) continue;

    uint64_t start = 0;
    switch (anchor & 7) {
      case 0:
        start = when.open_us + offset;
        break;
      case 1:
        start = when.request_sent_us + offset;
        break;
      case 2:
        start = when.request_sent_us + uint64_t{offset} * 8;
        break;
      case 3:
        start = when.drain_us - 32768 + offset;
        break;
      case 4:
        start = static_cast<uint64_t>(static_cast<int64_t>(when.drain_us) +
                                      static_cast<int16_t>(offset));
        break;
      default:
        start = previous_end + offset;
        break;
    }
    const uint64_t spacing =
        spacing_code == 0 ? sim::kCharUs9600 : uint64_t{spacing_code} * soak::kMinSpacingUs;
    const bool flood = (anchor & 8) != 0;
    const size_t total = std::min(flood ? count * 64 * count : count, kMaxFuzzArrivals - arrivals);
    const auto errors = static_cast<uint8_t>(anchor >> 4 << 1);  // OE PE FE BI bits of LSR
    segments.push_back({start, spacing, chars, count, total, errors});
    arrivals += total;
    previous_end = start + total * spacing;
  }
  return segments;
}

}  // namespace

std::vector<sim::Arrival> DecodeInput(const uint8_t* data, size_t size) {
  const std::vector<Segment> segments = Segments(data, size);
  size_t arrivals = 0;
  for (const Segment& s : segments) arrivals += s.total;
  std::vector<sim::Arrival> out(arrivals);
  sim::Arrival* next = out.data();
  for (const Segment& s : segments) {
    for (size_t i = 0; i < s.total; ++i) {
      *next++ = {s.start + i * s.spacing, s.chars[i % s.count], s.errors};
    }
  }
  soak::Normalize(out);
  return out;
}

}  // namespace fuzz

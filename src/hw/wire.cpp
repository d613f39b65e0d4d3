/*
 * Keeps sent characters as timed slots of mark and space, and recovers bytes from them as a
 * receiver with its own format would. Send() works out each character's levels and falling edges
 * in advance. Take() hunts for an edge, samples from there, moves the hunt to the stop bit sample
 * and lets the wire forget what is over. NextEdgeUs() predicts that sample time and caches it
 * until the wire, the format or the hunt changes.
 */
#include "hw/wire.h"

#include <bit>

#include "pc/serial_reg.h"

namespace hw {

namespace {

constexpr size_t kCompactAfter = 256;

// Rounds up so that no event is reported before it has happened: 145 units give 2 us.
uint64_t CeilUs(uint64_t units) {
  return (units + kUnitsPerUs - 1) / kUnitsPerUs;
}

bool Slot(uint16_t levels, unsigned j) {
  return ((levels >> j) & 1) != 0;
}

}  // namespace

void Wire::Send(uint8_t byte, const LineFormat& format, uint64_t start_us) {
  const auto data = static_cast<uint8_t>(byte & ((1u << format.data_bits) - 1u));
  // Slot 0 is the start bit (space); data follow LSB first, then the parity bit.
  uint16_t levels = static_cast<uint16_t>(data << 1);
  if (format.parity != Parity::kNone && ParityBit(format, data)) {
    levels = static_cast<uint16_t>(levels | (1u << (1 + format.data_bits)));
  }
  const uint8_t slots = format.FrameSlots();
  // Before every start bit the line is mark: idle, or the previous character's stop bit.
  const unsigned mark_before = (unsigned{levels} << 1) | 1u;
  // A fall is a space slot with mark before it. For 41h in 8N1 levels is 082h and falls is 105h:
  // edges at slots 0, 2 and 8.
  const auto falls = static_cast<uint16_t>(mark_before & ~unsigned{levels} & ((1u << slots) - 1u));
  const uint64_t start = start_us * kUnitsPerUs;
  const uint64_t bit = format.BitUnits();
  chars_.push_back({start, bit, start + bit * slots, format, levels, falls, slots});
  ++changes_;
}

bool Wire::LevelAt(uint64_t t) const {
  for (size_t i = head_; i < chars_.size(); ++i) {
    const Char& c = chars_[i];
    // Characters are in time order, so a time before this start lies in the gap after the previous
    // one.
    if (t < c.start) return true;
    if (t < c.marks_from) return Slot(c.levels, static_cast<unsigned>((t - c.start) / c.bit));
  }
  return true;
}

std::optional<Wire::Fall> Wire::FallingEdge(uint64_t from, bool mark_at_from) const {
  for (size_t i = head_; i < chars_.size(); ++i) {
    const Char& c = chars_[i];
    if (c.marks_from <= from) continue;
    unsigned first = 0;  // the first slot whose edge can count
    if (from >= c.start) {
      const uint64_t into = from - c.start;
      // With a bit of 15000 units, 15000 into the character gives slot 1, which counts if the line
      // was mark there; 15001 moves on to slot 2.
      first = static_cast<unsigned>(into / c.bit);
      if (into % c.bit != 0 || !mark_at_from) ++first;
    }
    const unsigned edges = c.falls >> first;
    if (edges != 0) {
      const auto slot = first + static_cast<unsigned>(std::countr_zero(edges));
      return Fall{c.start + slot * c.bit, i};
    }
  }
  return std::nullopt;
}

void Wire::Forget(uint64_t t) {
  const size_t head = head_;
  while (head_ < chars_.size() && chars_[head_].marks_from <= t) ++head_;
  if (head_ == head) return;
  ++changes_;
  if (head_ == chars_.size()) {
    Clear();
  } else if (head_ >= kCompactAfter) {
    // The dead entries at the front are erased in blocks, which saves shifting the vector for
    // every character.
    chars_.erase(chars_.begin(), chars_.begin() + static_cast<std::ptrdiff_t>(head_));
    head_ = 0;
  }
}

void Wire::Clear() {
  chars_.clear();
  head_ = 0;
  ++changes_;
}

uint64_t LineReceiver::NextEdgeUs(const Wire& wire, LineFormat format) {
  if (next_.wire == &wire && next_.wire_changes == wire.changes_ && next_.format == format) {
    return next_.us;
  }
  const std::optional<Wire::Fall> edge = wire.FallingEdge(from_units_, mark_at_from_);
  const uint64_t bit = format.BitUnits();
  // Half a bit to the middle of the start bit, then one bit per slot: at divisor 12 and 8N1 that
  // is 142500 units, so an edge at 0 gives 990 us.
  next_ = {&wire, wire.changes_, format,
           edge ? CeilUs(edge->units + bit / 2 + bit * format.FrameSlots()) : kNever};
  return next_.us;
}

std::optional<Received> LineReceiver::Take(Wire& wire, LineFormat format, uint64_t until_us) {
  const uint64_t until = until_us * kUnitsPerUs;
  const uint64_t bit = format.BitUnits();
  // The cache does not compare the hunt position, which may move below, so its answer has to be
  // dropped here.
  next_.wire = nullptr;
  for (;;) {
    const std::optional<Wire::Fall> edge = wire.FallingEdge(from_units_, mark_at_from_);
    if (!edge) return std::nullopt;
    const uint64_t middle = edge->units + bit / 2;
    const uint64_t stop_sample = middle + bit * format.FrameSlots();
    // The hunt stays before this edge, so a later call with a larger until_us finds it again.
    if (stop_sample > until) return std::nullopt;
    uint8_t data = 0;
    uint8_t errors = 0;
    bool stop = true;
    const Wire::Char& c = wire.chars_[edge->index];
    // The edge must be the character's own start: one found in the middle of its data has to be
    // sampled bit by bit even if the formats match.
    if (!bit_by_bit_ && edge->units == c.start && c.format == format) {
      data = static_cast<uint8_t>((c.levels >> 1) & ((1u << format.data_bits) - 1u));
    } else {
      if (wire.LevelAt(middle)) {
        // A glitch, not a start bit: hunt again from here.
        from_units_ = middle;
        mark_at_from_ = true;
        continue;
      }
      bool all_space = true;
      for (unsigned k = 0; k < format.data_bits; ++k) {
        if (wire.LevelAt(middle + bit * (1 + k))) {
          data = static_cast<uint8_t>(data | (1u << k));
          all_space = false;
        }
      }
      if (format.parity != Parity::kNone) {
        const bool parity = wire.LevelAt(middle + bit * (1u + format.data_bits));
        if (parity) all_space = false;
        if (parity != ParityBit(format, data)) errors |= UART_LSR_PE;
      }
      stop = wire.LevelAt(stop_sample);
      if (!stop) errors |= UART_LSR_FE;
      // Space for a whole character, stop bit included, is a break.
      if (all_space && !stop) errors |= UART_LSR_BI;
    }
    from_units_ = stop_sample;
    // After a missing stop bit the line is at space, so the next start needs a return to mark
    // first; a long break is thus received once.
    mark_at_from_ = stop;
    wire.Forget(stop_sample);
    return Received{data, errors, CeilUs(stop_sample), CeilUs(stop_sample + bit / 2)};
  }
}

}  // namespace hw

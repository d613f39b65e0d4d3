// One direction of an RS-232 line: the characters a transmitter put on it, bit by bit in time
// (start bit, data LSB first, parity, stop bits; mark when idle), and a receiver that decodes
// them with its own format and rate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "hw/clock.h"
#include "hw/line_format.h"

namespace hw {

class Wire {
 public:
  // A character whose start bit begins at `start_us`. Characters go on in time order and do
  // not overlap, as one transmitter sends them.
  void Send(uint8_t byte, const LineFormat& format, uint64_t start_us);
  // Forgets what lies before `t_units`: every character whose start, data and parity bits are
  // over by then (its stop bits hold the line at mark, as an idle line does).
  void Forget(uint64_t t_units);
  void Clear();
  // Nothing on the line but mark.
  bool Idle() const { return head_ == chars_.size(); }

 private:
  friend class LineReceiver;

  struct Char {
    uint64_t start;
    uint64_t bit;
    uint64_t marks_from;  // the start of the stop bits: mark from here on
    LineFormat format;
    uint16_t levels;  // bit j: level of slot j (start, data, parity); stop bits are mark
    uint16_t falls;   // bit j: the line falls from mark to space where slot j begins
    uint8_t slots;
  };
  struct Fall {
    uint64_t units;
    size_t index;  // the character that begins a slot there
  };
  // The line level at wire time `t`: true is mark.
  bool LevelAt(uint64_t t) const;
  // First mark-to-space edge at or after `from`; an edge exactly at `from` counts only when
  // the line was mark there.
  std::optional<Fall> FallingEdge(uint64_t from, bool mark_at_from) const;

  std::vector<Char> chars_;
  size_t head_ = 0;
  uint64_t changes_ = 0;  // counts every change of what the wire holds
};

struct Received {
  uint8_t byte;
  uint8_t errors;           // UART_LSR_PE, UART_LSR_FE, UART_LSR_BI
  uint64_t stop_sample_us;  // the middle of the first stop bit, when an 8250 sets DR
  uint64_t end_us;          // the end of the stop bit
};

// A UART receiver: it waits for a falling edge, checks the start bit in its middle and then
// samples every bit in its middle, timed from that edge at its own bit rate.
//
// A character that starts at the edge and was sent in the receiver's own format is taken
// whole: every sample falls in its own slot, so the receiver reads its data without errors.
// Sampling bit by bit gives the same receptions; `bit_by_bit` does so for every character.
class LineReceiver {
 public:
  explicit LineReceiver(bool bit_by_bit = false) : bit_by_bit_(bit_by_bit) {}

  // Time of the next decision (a character complete, or a false start) among what the wire
  // holds now; kNever when the line is idle.
  uint64_t NextUs(const Wire& wire, LineFormat format) {
    return wire.Idle() ? kNever : NextEdgeUs(wire, format);
  }
  // The next character whose stop bit is sampled by `until_us`. The wire must already hold
  // every character that starts by then.
  std::optional<Received> Take(Wire& wire, LineFormat format, uint64_t until_us);

 private:
  // NextUs's latest answer, good while the wire, the format and the hunt stay as they were.
  struct Answer {
    const Wire* wire = nullptr;
    uint64_t wire_changes = 0;
    LineFormat format;
    uint64_t us = kNever;
  };

  uint64_t NextEdgeUs(const Wire& wire, LineFormat format);

  bool bit_by_bit_;
  uint64_t from_units_ = 0;  // hunting for a start bit from here
  bool mark_at_from_ = true;
  Answer next_;
};

}  // namespace hw

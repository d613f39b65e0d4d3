// A simulated DT510: a Modbus ASCII slave with the meter's six holding registers, and the
// faults a real line shows. Byte-level and host-neutral: the simulated PC, a pty, a tty and
// a TCP stream all drive it the same way. Times are microseconds on the driver's clock.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hw/line_format.h"
#include "meter/values.h"

namespace meter {

enum class Scenario {
  kNormal,
  kSilent,       // never answers
  kLate,         // the reply starts so late that a 500 ms wait cuts it
  kSlow,         // gaps between the reply's characters; it still ends within the wait
  kChatter,      // a stray byte on the line ahead of the reply
  kOtherSlave,   // the reply carries another slave address
  kBadLrc,       // the reply's LRC is wrong
  kException,    // every request gets exception 02 (illegal data address)
  kTruncated,    // the reply stops part-way, without its line end
  kGarbage,      // random bytes instead of a reply
  kFlood,        // the reply, then bytes without end (more than any ring holds)
  kWrongFormat,  // the meter's line is 8N1 instead of 7E1
};

// Names as the tools take them: "normal", "silent", "late", "slow", "chatter", "other-slave",
// "bad-lrc", "exception", "truncated", "garbage", "flood", "wrong-format".
std::string_view ScenarioName(Scenario scenario);
std::optional<Scenario> ParseScenario(std::string_view name);
const std::vector<Scenario>& AllScenarios();

struct Settings {
  uint8_t slave = 1;
  Values values = DefaultValues();
  Scenario scenario = Scenario::kNormal;
  uint32_t turnaround_us = 5000;  // from the request's last character to the reply's first
  uint32_t seed = 1;              // for kGarbage
};

class Meter {
 public:
  explicit Meter(const Settings& settings);

  // The meter's own line format: 9600 7E1, or 9600 8N1 for kWrongFormat.
  hw::LineFormat LineFormat() const;

  // One character as the meter's UART took it off the line, at the end of its stop bit.
  // `line_error` is a parity or framing error: it spoils the frame being received.
  void Receive(uint8_t byte, bool line_error, uint64_t t_us);

  // Characters to send, in order, each with the earliest time its start bit may begin.
  // The driver's transmitter sends them back to back at the line rate, never before that time.
  bool HasOutput() const;
  uint64_t NextOutputTime() const;
  uint8_t PopOutput();

  // Called with "rx" or "tx" and each whole frame the meter took or queued (for logging): its
  // bytes as the line carries them, without the CR LF that ends it.
  std::function<void(std::string_view direction, std::string_view frame)> on_frame;

 private:
  struct Out {
    uint64_t not_before_us;
    uint8_t byte;
  };
  void TakeFrame(uint64_t t_us);
  void Answer(std::vector<uint8_t> reply, uint64_t t_us);
  void Queue(std::string_view text, uint64_t t_us, uint32_t gap_us);

  Settings settings_;
  std::string frame_;  // from ':' on, as received
  bool in_frame_ = false;
  bool frame_spoilt_ = false;
  std::deque<Out> out_;
  uint32_t rng_;
  // kFlood: once the reply is out, this text again and again, made one byte at a time.
  std::string flood_;
  size_t flood_pos_ = 0;
  uint64_t flood_from_us_ = 0;
};

}  // namespace meter

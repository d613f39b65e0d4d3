// A 9600 bit/s line between a test and the meter: the test's characters arrive at the end of
// their stop bits; the meter's leave back to back, never before their earliest start.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "meter/meter.h"

namespace meter::test {

constexpr uint64_t kCharUs = 1042;  // 10 bits at 9600 bit/s, 7E1 and 8N1 alike

struct Sent {
  uint64_t start_us;
  uint64_t end_us;
  uint8_t byte;
};

// Sends `text` from `start_us`; the character at `bad_index` carries a line error.
// Returns the time the last character arrived.
inline uint64_t SendText(Meter& meter, std::string_view text, uint64_t start_us = 0,
                         size_t bad_index = std::string_view::npos) {
  uint64_t t = start_us;
  for (size_t i = 0; i < text.size(); ++i) {
    t += kCharUs;
    meter.Receive(static_cast<uint8_t>(text[i]), i == bad_index, t);
  }
  return t;
}

// Takes up to `limit` characters off the meter's transmitter.
inline std::vector<Sent> Transmit(Meter& meter, size_t limit = 1000) {
  std::vector<Sent> out;
  uint64_t free_at = 0;
  while (meter.HasOutput() && out.size() < limit) {
    uint64_t start = std::max(meter.NextOutputTime(), free_at);
    free_at = start + kCharUs;
    out.push_back({start, free_at, meter.PopOutput()});
  }
  return out;
}

inline std::string TextOf(const std::vector<Sent>& sent) {
  std::string text;
  for (const Sent& s : sent) text += static_cast<char>(s.byte);
  return text;
}

// The registers of the worked example: 1234, -100, 0, 32767, -32768, 200.
inline Settings WorkedExample() {
  Settings settings;
  settings.values = {1234, 0xFF9C, 0, 32767, 0x8000, 200};
  return settings;
}

constexpr std::string_view kRequest = ":01030064000692\r\n";
constexpr std::string_view kReply = ":01030C04D2FF9C00007FFF800000C8B9\r\n";

}  // namespace meter::test

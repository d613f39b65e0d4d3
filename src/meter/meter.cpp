#include "meter/meter.h"

#include <algorithm>
#include <limits>

#include "meter/ascii_frame.h"
#include "meter/register_map.h"

namespace meter {
namespace {

constexpr uint8_t kBroadcast = 0;
constexpr size_t kMaxFrameChars = 513;  // the longest Modbus ASCII frame, ':' to LF
constexpr uint32_t kLateStartUs = 480'000;
constexpr uint32_t kSlowGapUs = 10'000;
constexpr size_t kTruncatedChars = 20;
constexpr size_t kGarbageChars = 35;  // as long as a whole reply to six registers
constexpr uint8_t kStrayByte = 0x00;
constexpr uint32_t kSeedForZero = 0x9E3779B9;  // xorshift never leaves 0
constexpr uint32_t kLineBaud = 9600;

// One step of Marsaglia's xorshift32.
uint32_t NextRandom(uint32_t& state) {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}

}  // namespace

Meter::Meter(const Settings& settings)
    : settings_(settings), rng_(settings.seed != 0 ? settings.seed : kSeedForZero) {}

hw::LineFormat Meter::LineFormat() const {
  if (settings_.scenario == Scenario::kWrongFormat)
    return hw::LineFormat::FromRate(kLineBaud, 8, 'N', 1);
  return hw::LineFormat::FromRate(kLineBaud, 7, 'E', 1);
}

void Meter::Receive(uint8_t byte, bool line_error, uint64_t t_us) {
  if (byte == ':' && !line_error) {
    if (settings_.scenario == Scenario::kChatter) {
      Queue(std::string_view(reinterpret_cast<const char*>(&kStrayByte), 1), t_us, 0);
    }
    frame_.assign(1, ':');
    in_frame_ = true;
    frame_spoilt_ = false;
    return;
  }
  if (!in_frame_) return;
  if (line_error) {
    frame_spoilt_ = true;
    return;
  }
  if (byte == '\n') {
    in_frame_ = false;
    if (!frame_spoilt_) TakeFrame(t_us);
    return;
  }
  if (frame_spoilt_) return;
  if (frame_.size() + 1 >= kMaxFrameChars) {
    frame_spoilt_ = true;
    return;
  }
  frame_ += static_cast<char>(byte);
}

// A whole frame up to its LF, not spoilt on the line.
void Meter::TakeFrame(uint64_t t_us) {
  std::string_view text = frame_;
  const bool has_cr = text.ends_with('\r');
  if (has_cr) text.remove_suffix(1);
  if (on_frame) on_frame("rx", text);
  if (!has_cr) return;
  auto request = ascii::Decode(text.substr(1));
  if (!request) return;
  const uint8_t address = (*request)[0];
  // A broadcast is acted on without a reply; function 3 has nothing to act on.
  if (address == kBroadcast || address != settings_.slave) return;
  if (settings_.scenario == Scenario::kSilent) return;
  if (settings_.scenario == Scenario::kException) {
    Answer(ExceptionReply(address, (*request)[1], kIllegalDataAddress), t_us);
  } else {
    Answer(Serve(*request, address, settings_.values), t_us);
  }
}

// Puts the reply on the line as the scenario has it.
void Meter::Answer(std::vector<uint8_t> reply, uint64_t t_us) {
  if (!flood_.empty()) return;  // the line is already taken for good
  const Scenario scenario = settings_.scenario;
  if (scenario == Scenario::kOtherSlave) reply[0] = static_cast<uint8_t>(settings_.slave + 1);
  std::string text = ascii::Encode(reply, scenario == Scenario::kBadLrc ? 1 : 0);
  if (scenario == Scenario::kTruncated) text.resize(std::min(kTruncatedChars, text.size() - 2));
  if (scenario == Scenario::kGarbage) {
    text.clear();
    for (size_t i = 0; i < kGarbageChars; ++i) {
      text += static_cast<char>(NextRandom(rng_) >> 24 & 0x7F);
    }
  }
  const uint64_t start =
      t_us + (scenario == Scenario::kLate ? kLateStartUs : settings_.turnaround_us);
  Queue(text, start, scenario == Scenario::kSlow ? kSlowGapUs : 0);
  if (scenario == Scenario::kFlood) {
    flood_ = text;
    flood_pos_ = 0;
    flood_from_us_ = start;
  }
}

// Each character's earliest start: back to back at the line rate from `t_us`, plus `gap_us`
// of idle line between characters.
void Meter::Queue(std::string_view text, uint64_t t_us, uint32_t gap_us) {
  const uint64_t char_units = LineFormat().CharUnits();
  for (size_t i = 0; i < text.size(); ++i) {
    const uint64_t offset = i * char_units / hw::kUnitsPerUs + i * uint64_t{gap_us};
    out_.push_back({t_us + offset, static_cast<uint8_t>(text[i])});
  }
  if (on_frame) {
    std::string_view frame = text;
    if (frame.ends_with("\r\n")) frame.remove_suffix(2);
    on_frame("tx", frame);
  }
}

bool Meter::HasOutput() const {
  return !out_.empty() || !flood_.empty();
}

uint64_t Meter::NextOutputTime() const {
  if (!out_.empty()) return out_.front().not_before_us;
  if (!flood_.empty()) return flood_from_us_;
  return std::numeric_limits<uint64_t>::max();
}

uint8_t Meter::PopOutput() {
  if (!out_.empty()) {
    const uint8_t byte = out_.front().byte;
    out_.pop_front();
    return byte;
  }
  if (flood_.empty()) return 0;
  const auto byte = static_cast<uint8_t>(flood_[flood_pos_]);
  flood_pos_ = (flood_pos_ + 1) % flood_.size();
  return byte;
}

}  // namespace meter

#include "meter/values.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace meter {
namespace {

// Raw 32767 is full scale for every register.
constexpr double kRawFullScale = 32767.0;
constexpr double kPowerFullScale = 3000.0;  // W, VAr, VA
constexpr double kVoltageFullScale = 367.7;
constexpr double kCurrentFullScale = 8.16;
constexpr double kCosFiFullScale = 1.0;

constexpr int64_t kMinValue = -32768;
constexpr int64_t kMaxValue = 65535;

// Rounds to the nearest count: 230 V of 367.7 V gives 20496. A negative value would wrap to two's
// complement.
uint16_t Raw(double value, double full_scale) {
  auto raw = static_cast<int32_t>(std::lround(value / full_scale * kRawFullScale));
  return static_cast<uint16_t>(raw);
}

}  // namespace

Values DefaultValues() {
  constexpr double kVolts = 230.0;
  constexpr double kAmps = 5.0;
  constexpr double kPowerFactor = 0.9;
  const double s = kVolts * kAmps;
  const double p = s * kPowerFactor;
  // Reactive power from the power triangle: 1150 VA and 1035 W leave about 501 VAr.
  const double q = std::sqrt(s * s - p * p);
  return {Raw(p, kPowerFullScale),       Raw(q, kPowerFullScale),
          Raw(s, kPowerFullScale),       Raw(kVolts, kVoltageFullScale),
          Raw(kAmps, kCurrentFullScale), Raw(kPowerFactor, kCosFiFullScale)};
}

bool ParseValues(std::string_view text, Values& values, std::string& error) {
  Values parsed{};
  size_t count = 0;
  size_t pos = 0;
  while (true) {
    size_t comma = text.find(',', pos);
    std::string_view field =
        text.substr(pos, comma == std::string_view::npos ? std::string_view::npos : comma - pos);
    ++count;
    if (count > kRegisterCount) {
      // A std::string first: GCC 12 for armhf takes a literal + a temporary for an overlapping
      // copy (a false -Wrestrict).
      error = std::string("expected ") + std::to_string(kRegisterCount) + " values, got more";
      return false;
    }
    const std::string which = "value " + std::to_string(count);
    if (field.empty()) {
      error = which + " is empty";
      return false;
    }
    int64_t number = 0;
    const char* end = field.data() + field.size();
    auto [ptr, ec] = std::from_chars(field.data(), end, number);
    if (ptr != end || (ec != std::errc{} && ec != std::errc::result_out_of_range)) {
      error = which + " \"" + std::string(field) + "\" is not an integer";
      return false;
    }
    if (ec == std::errc::result_out_of_range || number < kMinValue || number > kMaxValue) {
      error = which + " \"" + std::string(field) + "\" is outside -32768..65535";
      return false;
    }
    parsed[count - 1] = static_cast<uint16_t>(number);  // negatives as two's complement
    if (comma == std::string_view::npos) break;
    pos = comma + 1;
  }
  if (count != kRegisterCount) {
    error = std::string("expected ") + std::to_string(kRegisterCount) + " values, got " +
            std::to_string(count);
    return false;
  }
  values = parsed;
  return true;
}

}  // namespace meter

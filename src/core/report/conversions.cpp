#include "core/report/conversions.h"

namespace {

constexpr int32_t PowerFullScale = 3000;
constexpr double VoltageFullScale = 367.7;
constexpr double CurrentFullScale = 8.16;
constexpr double RawFullScale = 32767.0;

}  // namespace

// The product is exact in 32 bits (at most 98,304,000 in magnitude) and as a double.
double ToPower(int32_t raw) {
  return static_cast<double>(raw * PowerFullScale) / RawFullScale;
}

double ToVoltage(int32_t raw) {
  return static_cast<double>(raw) * VoltageFullScale / RawFullScale;
}

double ToCurrent(int32_t raw) {
  return static_cast<double>(raw) * CurrentFullScale / RawFullScale;
}

double ToCosFi(int16_t raw) {
  return static_cast<double>(raw) / RawFullScale;
}

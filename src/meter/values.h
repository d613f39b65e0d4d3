// The meter's six holding registers as raw values, and how the tools give them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace meter {

constexpr uint16_t kFirstAddress = 100;  // registers 40101 to 40106
constexpr uint16_t kRegisterCount = 6;
using Values = std::array<uint16_t, kRegisterCount>;

// A plausible load: 230 V, 5 A, power factor 0.9, with P, Q and S consistent.
Values DefaultValues();
// "V1,V2,V3,V4,V5,V6", each -32768..65535; on failure false and a reason in `error`.
bool ParseValues(std::string_view text, Values& values, std::string& error);

}  // namespace meter

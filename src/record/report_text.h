// The numbers of a complete report, taken from its lines as the program printed them: the
// record carries the program's own conversions, not a second computation.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace record {

constexpr size_t kRegisterCount = 6;  // 40101 to 40106

struct ReportNumbers {
  std::string request;                                // the request frame as its echo line shows it
  std::array<std::string, kRegisterCount> registers;  // signed decimal, as listed
  // P, Q, S, Urms, Irms and cosFi, with their two decimals, without units.
  std::array<std::string, kRegisterCount> values;
};

// `console` is everything the program wrote, CR LF line ends included. None unless it holds
// the request echo, the six listing lines and the six value lines.
std::optional<ReportNumbers> ReadReport(std::string_view console);

}  // namespace record

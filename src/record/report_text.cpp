/*
 * Splits the console text into lines and finds each number by the label its line starts with. The
 * labels and units must match the printed report to the space, or a complete report reads as none.
 * The lines are views into `console`; ReadReport copies what it keeps into strings, so its result
 * does not depend on that text.
 */
#include "record/report_text.h"

#include <vector>

namespace record {

namespace {

constexpr std::string_view kRequestLabel = "- request:  ";
constexpr std::string_view kRegisterLabels[kRegisterCount] = {
    "  Register #40101: ", "  Register #40102: ", "  Register #40103: ",
    "  Register #40104: ", "  Register #40105: ", "  Register #40106: ",
};
struct ValueLine {
  std::string_view label;
  std::string_view unit;
};
constexpr ValueLine kValueLines[kRegisterCount] = {
    {"  P:     ", " W"}, {"  Q:     ", " VAr"}, {"  S:     ", " VA"},
    {"  Urms:  ", " V"}, {"  Irms:  ", " A"},   {"  cosFi: ", ""},
};

std::vector<std::string_view> Lines(std::string_view console) {
  std::vector<std::string_view> lines;
  // Text after the last CR LF is dropped, so a line that was cut off is not taken for a complete
  // one.
  for (size_t end; (end = console.find("\r\n")) != std::string_view::npos;) {
    lines.push_back(console.substr(0, end));
    console.remove_prefix(end + 2);
  }
  return lines;
}

// What follows `label` on the first line that starts with it, less `unit` at its end.
std::optional<std::string_view> After(const std::vector<std::string_view>& lines,
                                      std::string_view label, std::string_view unit = "") {
  for (std::string_view line : lines) {
    if (!line.starts_with(label)) continue;
    line.remove_prefix(label.size());
    // The first line with the label settles it: without its unit the search ends there. An empty
    // unit, as for cosFi, matches any line.
    if (!line.ends_with(unit)) return std::nullopt;
    line.remove_suffix(unit.size());
    return line;
  }
  return std::nullopt;
}

}  // namespace

std::optional<ReportNumbers> ReadReport(std::string_view console) {
  const std::vector<std::string_view> lines = Lines(console);
  ReportNumbers numbers;
  const auto request = After(lines, kRequestLabel);
  if (!request) return std::nullopt;
  numbers.request = *request;
  for (size_t i = 0; i < kRegisterCount; ++i) {
    const auto raw = After(lines, kRegisterLabels[i]);
    const auto value = After(lines, kValueLines[i].label, kValueLines[i].unit);
    // One missing or empty number discards the whole report, so a caller never gets a partly
    // filled one.
    if (!raw || !value || raw->empty() || value->empty()) return std::nullopt;
    numbers.registers[i] = *raw;
    numbers.values[i] = *value;
  }
  return numbers;
}

}  // namespace record

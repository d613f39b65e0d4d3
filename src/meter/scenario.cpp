/*
 * Maps scenarios to their names and back through one table, which also supplies the list of all
 * scenarios in table order. Lookups are linear and names must match exactly, case included.
 */
#include <array>
#include <utility>

#include "meter/meter.h"

namespace meter {
namespace {

// The size is fixed: a missing row would be filled with kNormal and an empty name, and a surplus
// one does not compile.
constexpr std::array<std::pair<Scenario, std::string_view>, 12> kNames = {{
    {Scenario::kNormal, "normal"},
    {Scenario::kSilent, "silent"},
    {Scenario::kLate, "late"},
    {Scenario::kSlow, "slow"},
    {Scenario::kChatter, "chatter"},
    {Scenario::kOtherSlave, "other-slave"},
    {Scenario::kBadLrc, "bad-lrc"},
    {Scenario::kException, "exception"},
    {Scenario::kTruncated, "truncated"},
    {Scenario::kGarbage, "garbage"},
    {Scenario::kFlood, "flood"},
    {Scenario::kWrongFormat, "wrong-format"},
}};

}  // namespace

std::string_view ScenarioName(Scenario scenario) {
  for (const auto& [s, name] : kNames) {
    if (s == scenario) return name;
  }
  return "unknown";
}

std::optional<Scenario> ParseScenario(std::string_view name) {
  for (const auto& [s, n] : kNames) {
    if (n == name) return s;
  }
  return std::nullopt;
}

// Built on the first call and kept, so the reference stays valid.
const std::vector<Scenario>& AllScenarios() {
  static const std::vector<Scenario> all = [] {
    std::vector<Scenario> v;
    for (const auto& entry : kNames) v.push_back(entry.first);
    return v;
  }();
  return all;
}

}  // namespace meter

#include "tools/common/meter_options.h"

namespace tool {

namespace {

constexpr size_t kHelpWidth = 91;

}  // namespace

cli::Taken TakeMeterOption(cli::Cursor& cursor, meter::Settings& settings, std::string& error) {
  std::string_view value;
  cli::Taken taken = cursor.TakeValued("--values", value, error);
  if (taken == cli::Taken::kTaken && !meter::ParseValues(value, settings.values, error)) {
    error = "--values: " + error;
    return cli::Taken::kRefused;
  }
  if (taken != cli::Taken::kNo) return taken;
  taken = cursor.TakeValued("--scenario", value, error);
  if (taken != cli::Taken::kTaken) return taken;
  const auto scenario = meter::ParseScenario(value);
  if (!scenario) {
    error = cli::Naming("--scenario: unknown scenario", value);
    return cli::Taken::kRefused;
  }
  settings.scenario = *scenario;
  return cli::Taken::kTaken;
}

std::string ScenarioHelp(size_t indent) {
  const std::vector<meter::Scenario>& all = meter::AllScenarios();
  std::string text;
  std::string line(indent, ' ');
  for (size_t i = 0; i < all.size(); ++i) {
    std::string word(meter::ScenarioName(all[i]));
    if (i + 1 < all.size()) word += i + 2 == all.size() ? " or" : ",";
    if (line.size() > indent && line.size() + 1 + word.size() > kHelpWidth) {
      text += line + "\n";
      line.assign(indent, ' ');
    }
    if (line.size() > indent) line += ' ';
    line += word;
  }
  return text + line + "\n";
}

}  // namespace tool

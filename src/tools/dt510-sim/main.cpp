// dt510-sim: the measurement run, unchanged, on a simulated PC whose COM1 is wired to a
// simulated meter. Stdout is what the program writes; the exit status is the program's.
#include <cstdio>
#include <string>
#include <string_view>

#include "core/seam.h"
#include "meter/meter.h"
#include "platform/sim/run_program.h"

namespace {

constexpr int kUsageError = 64;  // EX_USAGE

constexpr char kUsage[] =
    "usage: dt510-sim [--values V1,V2,V3,V4,V5,V6] [--scenario NAME] [--help]\n"
    "Runs the DT510 measurement on a simulated PC whose COM1 is wired to a simulated meter.\n"
    "  --values    the meter's registers 40101 to 40106, each -32768 to 65535\n"
    "  --scenario  normal, silent, late, slow, chatter, other-slave, bad-lrc, exception,\n"
    "              truncated, garbage, flood or wrong-format\n";

int UsageError(const std::string& reason) {
  std::fprintf(stderr, "dt510-sim: %s\n%s", reason.c_str(), kUsage);
  return kUsageError;
}

}  // namespace

int main(int argc, char** argv) {
  meter::Settings settings;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    std::string_view value;
    const bool takes_value = arg == "--values" || arg == "--scenario" ||
                             arg.starts_with("--values=") || arg.starts_with("--scenario=");
    if (takes_value) {
      const size_t eq = arg.find('=');
      if (eq != std::string_view::npos) {
        value = arg.substr(eq + 1);
        arg = arg.substr(0, eq);
      } else if (i + 1 < argc) {
        value = argv[++i];
      } else {
        return UsageError(std::string(arg) + " needs a value");
      }
    }
    if (arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--values") {
      std::string error;
      if (!meter::ParseValues(value, settings.values, error)) {
        return UsageError("--values: " + error);
      }
    } else if (arg == "--scenario") {
      const auto scenario = meter::ParseScenario(value);
      if (!scenario) return UsageError("unknown scenario '" + std::string(value) + "'");
      settings.scenario = *scenario;
    } else {
      return UsageError("unknown option '" + std::string(arg) + "'");
    }
  }

  sim::RunOptions options;
  options.meter = settings;
  const sim::RunResult result = sim::RunProgram(options);
  if (std::fwrite(result.console.data(), 1, result.console.size(), stdout) !=
          result.console.size() ||
      std::fflush(stdout) != 0) {
    return ExitConsoleFailed;
  }
  return result.status;
}

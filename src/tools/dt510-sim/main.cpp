// dt510-sim: the measurement run, unchanged, on a simulated PC whose COM1 is wired to a
// simulated meter. Stdout is what the program writes; the exit status is the program's.
#include <getopt.h>
#include <sysexits.h>

#include <cstdio>
#include <string>

#include "core/seam.h"
#include "meter/meter.h"
#include "platform/sim/run_program.h"

namespace {

enum OptionId { kValues = 1000, kScenario, kVersion };

constexpr option kLongOptions[] = {
    {"values", required_argument, nullptr, kValues},
    {"scenario", required_argument, nullptr, kScenario},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

constexpr char kUsage[] =
    "usage: dt510-sim [--values V1,V2,V3,V4,V5,V6] [--scenario NAME] [--help] [--version]\n"
    "Runs the DT510 measurement on a simulated PC whose COM1 is wired to a simulated meter.\n"
    "  --values    the meter's registers 40101 to 40106, each -32768 to 65535\n"
    "  --scenario  normal, silent, late, slow, chatter, other-slave, bad-lrc, exception,\n"
    "              truncated, garbage, flood or wrong-format\n"
    "  -h, --help  show this help\n"
    "  --version   show the version\n"
    "Exit status: 0 a complete run, 1 a report line could not be written, 64 a usage error.\n";

int UsageError(const std::string& reason) {
  std::fprintf(stderr, "dt510-sim: %s\nTry 'dt510-sim --help' for more information.\n",
               reason.c_str());
  return EX_USAGE;
}

}  // namespace

int main(int argc, char** argv) {
  meter::Settings settings;
  opterr = 0;
  for (;;) {
    const int id = getopt_long(argc, argv, "+:h", kLongOptions, nullptr);
    if (id == -1) break;
    // The element that getopt_long has just passed: the option in error.
    const std::string given = argv[optind - 1];
    switch (id) {
      case 'h':
        std::fputs(kUsage, stdout);
        return 0;
      case kVersion:
        std::puts("dt510-sim " DT510_VERSION);
        return 0;
      case kValues: {
        std::string error;
        if (!meter::ParseValues(optarg, settings.values, error))
          return UsageError("--values: " + error);
        break;
      }
      case kScenario: {
        const auto scenario = meter::ParseScenario(optarg);
        if (!scenario) return UsageError("unknown scenario '" + std::string(optarg) + "'");
        settings.scenario = *scenario;
        break;
      }
      case ':':
        return UsageError("missing value: " + given);
      default:
        return UsageError("unknown option: " + given);
    }
  }
  if (optind < argc) return UsageError("unexpected argument: " + std::string(argv[optind]));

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

// dt510-sim: the measurement run, unchanged, on a simulated PC whose COM1 is wired to a
// simulated meter. Stdout is what the program writes; the exit status is the program's.
// --check judges the reply by its status, --format prints a record instead of the report.
#include <getopt.h>
#include <sysexits.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>

#include "core/seam.h"
#include "meter/meter.h"
#include "platform/sim/run_program.h"
#include "record/run_end.h"

namespace {

enum OptionId { kValues = 1000, kScenario, kCheck, kFormat, kNoHeader };

constexpr option kLongOptions[] = {
    {"values", required_argument, nullptr, kValues},
    {"scenario", required_argument, nullptr, kScenario},
    {"check", no_argument, nullptr, kCheck},
    {"format", required_argument, nullptr, kFormat},
    {"no-header", no_argument, nullptr, kNoHeader},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

constexpr char kUsage[] =
    "usage: dt510-sim [--values V1,V2,V3,V4,V5,V6] [--scenario NAME] [--check]\n"
    "                 [--format=json|csv] [--no-header] [--help] [--version]\n"
    "Runs the DT510 measurement on a simulated PC whose COM1 is wired to a simulated meter.\n"
    "  --values       the meter's registers 40101 to 40106, each -32768 to 65535\n"
    "  --scenario     normal, silent, late, slow, chatter, other-slave, bad-lrc, exception,\n"
    "                 truncated, garbage, flood or wrong-format\n"
    "  --check        end with 69 when no byte of a reply came, with 76 when the reply was not\n"
    "                 the meter's valid answer, and say why on stderr; stdout is unchanged\n"
    "  --format=json  one JSON object on one line instead of the report\n"
    "  --format=csv   a CSV header line and one record instead of the report\n"
    "  --no-header    no CSV header line, for appending to a log\n"
    "  -h, --help     show this help\n"
    "  -V, --version  show the version\n"
    "Exit status: 0 a complete run, 1 stdout could not be written, 64 a usage error;\n"
    "with --check also 69 no reply within 500 ms, 76 a reply that is not a valid answer.\n";

int UsageError(const std::string& reason) {
  std::fprintf(stderr, "dt510-sim: %s\nTry 'dt510-sim --help' for more information.\n",
               reason.c_str());
  return EX_USAGE;
}

// All of stdout at once; status 1 when it did not all go out (a full disk, a reader that went
// away), without a word: the status says it.
bool WriteOut(const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
         std::fflush(stdout) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  // A closed pipe is a failed write, not the end of the process by a signal.
  std::signal(SIGPIPE, SIG_IGN);
  meter::Settings settings;
  record::Options output;
  opterr = 0;
  for (;;) {
    const int id = getopt_long(argc, argv, "+:hV", kLongOptions, nullptr);
    if (id == -1) break;
    // The element that getopt_long has just passed: the option in error.
    const std::string given = argv[optind - 1];
    switch (id) {
      case 'h':
        return WriteOut(kUsage) ? 0 : ExitConsoleFailed;
      case 'V':
        return WriteOut("dt510-sim " DT510_VERSION "\n") ? 0 : ExitConsoleFailed;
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
      case kCheck:
        output.check = true;
        break;
      case kFormat: {
        const auto format = record::ParseFormat(optarg);
        if (!format) return UsageError("unknown format '" + std::string(optarg) + "'");
        output.format = *format;
        break;
      }
      case kNoHeader:
        output.header = false;
        break;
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
  // A run that did not complete has no record.
  if (result.status != ExitOk) {
    const bool report = output.format == record::Format::kReport;
    return !report || WriteOut(result.console) ? result.status : ExitConsoleFailed;
  }
  const record::RunEnd end =
      record::FinishRun(output, result.console, result.reply, std::chrono::system_clock::now());
  if (!WriteOut(output.format == record::Format::kReport ? result.console : end.out))
    return ExitConsoleFailed;
  if (!end.reason.empty()) std::fprintf(stderr, "dt510-sim: %s\n", end.reason.c_str());
  return end.status;
}

// dt510-sim: the measurement run, unchanged, on a simulated PC whose COM1 is wired to a
// simulated meter. Stdout is what the program writes; the exit status is the program's.
// --check judges the reply by its status, --format prints a record instead of the report.
#include <chrono>
#include <cstdio>
#include <string>

#include "linux_io/write_signals.h"
#include "options/output_options.h"
#include "platform/sim/run_program.h"
#include "program/exit_status.h"
#include "program/version.h"
#include "tools/common/meter_options.h"
#include "tools/common/tool_output.h"

namespace {

constexpr char kTool[] = "dt510-sim";

std::string Usage() {
  // The "  --scenario     " literal takes up 17 columns, so that many characters are cut from the
  // front of the scenario help; both numbers follow the literal's width.
  return "usage: dt510-sim [--values V1,V2,V3,V4,V5,V6] [--scenario NAME] [--check]\n"
         "                 [--format=json|csv] [--no-header] [--help] [--version]\n"
         "Runs the DT510 measurement on a simulated PC whose COM1 is wired to a simulated meter.\n"
         "  --values       the meter's registers 40101 to 40106, each -32768 to 65535\n"
         "  --scenario     " +
         tool::ScenarioHelp(17).substr(17) +
         "  --check        end with 69 when no byte of a reply came, with 76 when the reply was "
         "not\n"
         "                 the meter's valid answer, and say why on stderr; stdout is unchanged\n" +
         cli::kOutputFormatHelp +
         "  -h, --help     show this help\n"
         "  -V, --version  show the version\n"
         "Exit status: 0 a complete run, 1 stdout could not be written, 64 a usage error;\n"
         "with --check also 69 no reply within 500 ms, 76 a reply that is not a valid answer.\n";
}

// What the command line asks for. It matters only when ParseCommandLine returns true; on false,
// main reports `error` and does not look at it.
enum class Answer { kRun, kHelp, kVersion };

// The options in any order; "--" ends them, and nothing may follow.
bool ParseCommandLine(int argc, char** argv, sim::RunOptions& run, cli::OutputChoice& output,
                      Answer& answer, std::string& error) {
  cli::Cursor cursor(argc, argv);
  while (!cursor.AtEnd()) {
    // Help and version return at once, so later arguments are not examined and the output choice
    // is not checked. A bad argument that comes earlier is still an error.
    if (cursor.TakeFlag("-h") || cursor.TakeFlag("--help")) {
      answer = Answer::kHelp;
      return true;
    }
    if (cursor.TakeFlag("-V") || cursor.TakeFlag("--version")) {
      answer = Answer::kVersion;
      return true;
    }
    if (cursor.TakeEndOfOptions(error)) break;
    // The settings are written straight into the meter that `run` holds, so RunOptions must come
    // with one. An argument that is not a meter option is offered to the output options, and only
    // then refused.
    cli::Taken taken = tool::TakeMeterOption(cursor, *run.meter, error);
    if (taken == cli::Taken::kNo) taken = cli::TakeOutputOption(cursor, output, error);
    if (taken == cli::Taken::kNo) error = cursor.Refusal();
    if (taken != cli::Taken::kTaken) return false;
  }
  // The output choice is judged as a whole once the loop is over, because its options may come in
  // any order. An error left by the end marker comes first and skips this check.
  return error.empty() && cli::CheckOutputChoice(output, error);
}

// A run that did not complete has no record: its report is what it wrote.
int Finish(const sim::RunResult& result, const record::Options& output) {
  // With json or csv, stdout stays empty and the status alone tells of the failure. In report
  // format the partial text is still written, and a failed write replaces the run's own status.
  if (result.status != ExitOk) {
    if (output.format != record::Format::kReport) return result.status;
    return tool::WriteOut(kTool, "report", result.console) ? result.status : ExitConsoleFailed;
  }
  // Both formats pass through FinishRun, since the exit status and the reason come from it even
  // when the plain report is printed and `end.out` is not used.
  const record::RunEnd end =
      record::FinishRun(output, result.console, result.reply, std::chrono::system_clock::now());
  const bool report = output.format == record::Format::kReport;
  // The report is the console text exactly as the run produced it. If it cannot be written, that
  // failure is the exit status and the reason below is not printed.
  if (!tool::WriteOut(kTool, report ? "report" : "record", report ? result.console : end.out))
    return ExitConsoleFailed;
  if (!end.reason.empty()) std::fprintf(stderr, "%s: %s\n", kTool, end.reason.c_str());
  return end.status;
}

}  // namespace

int main(int argc, char** argv) {
  linux_io::IgnoreWriteSignals();
  sim::RunOptions run;
  cli::OutputChoice output;
  Answer answer = Answer::kRun;
  std::string error;
  // Nothing has run or been printed at this point, so a usage error leaves stdout untouched by the
  // measurement.
  if (!ParseCommandLine(argc, argv, run, output, answer, error))
    return tool::UsageError(kTool, error);
  switch (answer) {
    case Answer::kHelp:
      return tool::WriteOut(kTool, "help", Usage()) ? ExitOk : ExitConsoleFailed;
    case Answer::kVersion:
      // One side of the + must be a std::string, as two character arrays cannot be added; the
      // adjacent literals are joined before that.
      return tool::WriteOut(kTool, "version", kTool + std::string(" " DT510_VERSION "\n"))
                 ? ExitOk
                 : ExitConsoleFailed;
    case Answer::kRun:
      break;
  }
  return Finish(sim::RunProgram(run), output.options);
}

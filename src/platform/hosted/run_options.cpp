/*
 * Turns argv into one RunOptions. A lone help or version flag is settled first; the rest goes
 * option by option through the cli helpers, and the choice is checked as a whole once the
 * arguments are used up. The first refusal ends the parse, and the output options are filled in
 * only on success.
 */
#include "platform/hosted/run_options.h"

#include <string_view>
#include <utility>

#include "options/output_options.h"

namespace hosted_pc {

namespace {

Action AloneAction(std::string_view arg) {
  if (arg == "-h" || arg == "--help") return Action::kHelp;
  if (arg == "-V" || arg == "--version") return Action::kVersion;
  return Action::kRun;
}

RunOptions UsageError(std::string error) {
  RunOptions refused;
  refused.action = Action::kUsageError;
  refused.error = std::move(error);
  return refused;
}

}  // namespace

RunOptions ParseRunOptions(int argc, char** argv) {
  cli::Cursor cursor(argc, argv);
  RunOptions run;
  // Help and version answer alone; with more after them, the first of the rest is the one out
  // of place.
  if (!cursor.AtEnd()) {
    run.action = AloneAction(cursor.Current());
    if (run.action != Action::kRun) {
      if (cursor.Count() == 1) return run;
      // For `dt510 -h --check` the cursor still stands on -h, argv[1], so argv[2] names --check.
      return UsageError(cli::Naming("unexpected argument", argv[2]));
    }
  }
  cli::OutputChoice choice;
  std::string error;
  while (!cursor.AtEnd()) {
    switch (cli::TakeOutputOption(cursor, choice, error)) {
      case cli::Taken::kTaken:
        break;
      case cli::Taken::kRefused:
        return UsageError(error);
      case cli::Taken::kNo:
        return UsageError(cli::Naming("unexpected argument", cursor.Current()));
    }
  }
  if (!cli::CheckOutputChoice(choice, error)) return UsageError(error);
  run.output = choice.options;
  return run;
}

}  // namespace hosted_pc

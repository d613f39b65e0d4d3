// dt510's command line on a hosted machine: the run takes --check, --format and --no-header;
// -h/--help and -V/--version answer alone, without touching the port.
#pragma once

#include <string>

#include "record/run_end.h"

namespace hosted_pc {

enum class Action { kRun, kHelp, kVersion, kUsageError };

struct RunOptions {
  Action action = Action::kRun;
  record::Options output;
  std::string error;  // for a usage error: what was wrong, terminal-safe
};

RunOptions ParseRunOptions(int argc, char** argv);

}  // namespace hosted_pc

// --check, --format=json|csv (also "--format json") and --no-header: how a run of dt510 or
// dt510-sim ends and what it prints.
#pragma once

#include <string>

#include "options/cursor.h"
#include "record/run_end.h"

namespace cli {

struct OutputChoice {
  record::Options options;
  bool format_given = false;
  bool no_header_given = false;
};

// The help's lines for --format and --no-header, each option at column 3 and its words at 18.
extern const char kOutputFormatHelp[];

// Takes the argument at hand when it is one of the three. A second --format is refused.
Taken TakeOutputOption(Cursor& cursor, OutputChoice& choice, std::string& error);
// After the last argument: false, with the reason, for --no-header without CSV.
bool CheckOutputChoice(const OutputChoice& choice, std::string& error);

}  // namespace cli

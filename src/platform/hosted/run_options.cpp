/*
 * Turns the argument list into one action, the output options and, on a usage error, a message.
 * Arguments are read left to right, and the loop stops at the first one it cannot accept. Help and
 * version count only as the sole argument; anywhere else they lead to a usage error. What a
 * message quotes from the command line goes through record::Printable first.
 */
#include "platform/hosted/run_options.h"

#include <string_view>

#include "record/printable.h"

namespace hosted_pc {

namespace {

constexpr std::string_view kFormatPrefix = "--format=";

bool IsHelp(std::string_view arg) {
  return arg == "-h" || arg == "--help";
}

bool IsVersion(std::string_view arg) {
  return arg == "-V" || arg == "--version";
}

// `what` and the argument in quotes, terminal-safe.
std::string Naming(std::string_view what, std::string_view arg) {
  std::string text(what);
  return text.append(" '").append(record::Printable(arg)).append("'");
}

}  // namespace

RunOptions ParseRunOptions(int argc, char** argv) {
  RunOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (i == 1 && (IsHelp(arg) || IsVersion(arg))) {
      if (argc == 2) {
        options.action = IsHelp(arg) ? Action::kHelp : Action::kVersion;
        return options;
      }
      // Parsing goes on so that a bad later argument gets its own message: "-h --format" reports
      // the missing value, while "-h --check" gets through the loop and is refused after it.
      continue;
    }
    std::string_view format;
    if (arg == "--check") {
      options.output.check = true;
    } else if (arg == "--no-header") {
      options.output.header = false;
    } else if (arg == "--format") {
      if (i + 1 == argc) {
        options.action = Action::kUsageError;
        options.error = Naming("no value after", arg).append(" (json or csv)");
        return options;
      }
      // The next argument is taken as the value whatever it looks like, so "--format --check"
      // tries "--check" as a format. `arg` still holds "--format", which leads into the shared
      // parse below.
      format = argv[++i];
    } else if (arg.starts_with(kFormatPrefix)) {
      format = arg.substr(kFormatPrefix.size());
    } else {
      options.action = Action::kUsageError;
      options.error = Naming("unexpected argument", arg);
      return options;
    }
    if (arg.starts_with("--format")) {
      const auto parsed = record::ParseFormat(format);
      if (!parsed) {
        options.action = Action::kUsageError;
        options.error = Naming("unknown format", format).append(" (json or csv)");
        return options;
      }
      options.output.format = *parsed;
    }
  }
  // Help or version with more after it: the first of the rest is the one out of place.
  if (argc > 2 && (IsHelp(argv[1]) || IsVersion(argv[1]))) {
    options.action = Action::kUsageError;
    options.error = Naming("unexpected argument", argv[2]);
  }
  return options;
}

}  // namespace hosted_pc

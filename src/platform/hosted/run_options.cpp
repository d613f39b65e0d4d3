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

std::string Quoted(std::string_view arg) {
  return "'" + record::Printable(arg) + "'";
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
        options.error = "--format needs a value: json or csv";
        return options;
      }
      format = argv[++i];
    } else if (arg.starts_with(kFormatPrefix)) {
      format = arg.substr(kFormatPrefix.size());
    } else {
      options.action = Action::kUsageError;
      options.error = "unexpected argument " + Quoted(arg);
      return options;
    }
    if (arg.starts_with("--format")) {
      const auto parsed = record::ParseFormat(format);
      if (!parsed) {
        options.action = Action::kUsageError;
        options.error = "unknown format " + Quoted(format) + " (json or csv)";
        return options;
      }
      options.output.format = *parsed;
    }
  }
  // Help or version with more after it: the first of the rest is the one out of place.
  if (argc > 2 && (IsHelp(argv[1]) || IsVersion(argv[1]))) {
    options.action = Action::kUsageError;
    options.error = "unexpected argument " + Quoted(argv[2]);
  }
  return options;
}

}  // namespace hosted_pc

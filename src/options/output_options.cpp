#include "options/output_options.h"

namespace cli {

const char kOutputFormatHelp[] =
    "  --format=json, --format json\n"
    "                 one JSON object on one line instead of the report\n"
    "  --format=csv, --format csv\n"
    "                 a CSV header line and one record instead of the report\n"
    "  --no-header    with --format=csv: no CSV header line, for appending to a log\n";

Taken TakeOutputOption(Cursor& cursor, OutputChoice& choice, std::string& error) {
  if (cursor.TakeFlag("--check")) {
    choice.options.check = true;
    return Taken::kTaken;
  }
  if (cursor.TakeFlag("--no-header")) {
    choice.options.header = false;
    choice.no_header_given = true;
    return Taken::kTaken;
  }
  std::string_view name;
  const Taken taken = cursor.TakeValued("--format", name, error);
  if (taken != Taken::kTaken) {
    if (taken == Taken::kRefused) error += " (json or csv)";
    return taken;
  }
  const auto format = record::ParseFormat(name);
  if (!format) {
    error = Naming("unknown format", name).append(" (json or csv)");
    return Taken::kRefused;
  }
  if (choice.format_given) {
    error = Naming("a second format", name).append(": give --format once");
    return Taken::kRefused;
  }
  choice.options.format = *format;
  choice.format_given = true;
  return Taken::kTaken;
}

bool CheckOutputChoice(const OutputChoice& choice, std::string& error) {
  if (!choice.no_header_given || choice.options.format == record::Format::kCsv) return true;
  error = "'--no-header' is only for --format=csv";
  return false;
}

}  // namespace cli

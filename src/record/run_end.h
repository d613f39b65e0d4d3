// The end of a complete run for the options --check, --format and --no-header: the record to
// print instead of the report, the line that says why the reply is not valid, and the status.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace record {

enum class Format { kReport, kJson, kCsv };

struct Options {
  bool check = false;  // the status says whether the reply was valid
  Format format = Format::kReport;
  bool header = true;  // CSV: a header line before the record
};

// "json" or "csv".
std::optional<Format> ParseFormat(std::string_view name);

struct RunEnd {
  std::string out;     // the record, or nothing for the text report
  std::string reason;  // with --check, why the reply was not valid; empty otherwise
  uint8_t status = 0;
};

// `console` is every byte the complete run wrote, `received` what arrived from the line until
// the end of the fixed wait (of which the program keeps the first 255 characters), `when` the
// time the reply was taken.
RunEnd FinishRun(const Options& options, std::string_view console, std::string_view received,
                 std::chrono::system_clock::time_point when);

}  // namespace record

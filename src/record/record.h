// One reading as a record for scripts: JSON (one object on one line) or CSV, each line ended
// by LF.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "record/reply_check.h"
#include "record/report_text.h"

namespace record {

struct Record {
  std::string time;  // RFC 3339, UTC
  int slave = 0;     // the slave that was asked
  ReplyState state = ReplyState::kNone;
  // The registers and values of the report; only for a valid reply.
  std::optional<ReportNumbers> numbers;
  std::string request;   // as sent, without its CR LF
  std::string response;  // as received, without a CR LF that ends it
};

// The record of a run: the numbers of its report (none when the report is not complete), the
// reply the program took and its judgement.
Record MakeRecord(const std::optional<ReportNumbers>& report, std::string_view reply,
                  ReplyState state, std::string time);

// Every byte of the frames in JSON's own escapes; bytes from 80h up as the code points U+0080
// to U+00FF, so that the text stays ASCII and valid JSON whatever arrived.
std::string Json(const Record& record);
// The frames as the report's echo lines show them (\xNN, \\), a first byte that would start a
// spreadsheet formula (=, +, -, @) as \xNN too, quoted where CSV needs it.
std::string CsvHeader();
std::string Csv(const Record& record);

}  // namespace record

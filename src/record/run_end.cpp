#include "record/run_end.h"

#include "program/exit_status.h"
#include "record/record.h"
#include "record/reply_check.h"
#include "record/report_text.h"
#include "record/utc_time.h"

namespace record {

namespace {

constexpr size_t kReplyLimit = 255;

}  // namespace

std::optional<Format> ParseFormat(std::string_view name) {
  if (name == "json") return Format::kJson;
  if (name == "csv") return Format::kCsv;
  return std::nullopt;
}

RunEnd FinishRun(const Options& options, std::string_view console, std::string_view received,
                 std::chrono::system_clock::time_point when) {
  // The program keeps the first 255 characters of what arrived; so does its record.
  const std::string_view reply = received.substr(0, kReplyLimit);
  const Judgement judgement = JudgeReply(reply);
  RunEnd end;
  if (options.format != Format::kReport) {
    const Record r = MakeRecord(ReadReport(console), reply, judgement.state, Rfc3339Utc(when));
    if (options.format == Format::kJson) {
      end.out = Json(r);
    } else {
      if (options.header) end.out = CsvHeader();
      end.out += Csv(r);
    }
  }
  if (options.check && judgement.state != ReplyState::kOk) {
    end.reason = judgement.reason;
    end.status = judgement.state == ReplyState::kNone ? ExitNoReply : ExitBadReply;
  }
  return end;
}

}  // namespace record

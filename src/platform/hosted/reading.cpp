/*
 * Module state gathers the report text and the reply during a run, for one call at its end.
 * ReadingStartup comes first: it sets the options that the later calls test and empties what they
 * append to.
 */
#include "platform/hosted/reading.h"

#include <chrono>

#include "core/seam.h"

namespace hosted_pc {

namespace {

// The program keeps the first 255 characters of what arrived; a flood beyond them is not held.
constexpr size_t kReplyLimit = 255;

record::Options options;
std::string report;
std::string reply;
bool wait_over = false;
std::chrono::system_clock::time_point reply_time;

}  // namespace

void ReadingStartup(const record::Options& given) {
  options = given;
  report.clear();
  reply.clear();
  wait_over = false;
}

bool ReadingKeepsReport() {
  return options.format != record::Format::kReport;
}

void KeepReportLine(const char* bytes, uint16_t count) {
  report.append(bytes, count);
}

void ReplyByte(uint8_t byte) {
  if (!wait_over && reply.size() < kReplyLimit) reply += static_cast<char>(byte);
}

void WaitOver() {
  // The first call alone counts, so a repeated one cannot move the reply's time.
  if (wait_over) return;
  wait_over = true;
  reply_time = std::chrono::system_clock::now();
}

std::optional<record::RunEnd> FinishReading(uint8_t status) {
  if (status != ExitOk || (!options.check && !ReadingKeepsReport())) return std::nullopt;
  return record::FinishRun(options, report, reply, reply_time);
}

}  // namespace hosted_pc

/*
 * Passes the report, the help and other text to the one Host that ConsoleStartup stores; the
 * pointer is null before that call, so it must precede every write here.
 */
#include "platform/hosted/console.h"

#include <cstdio>
#include <string>

#include "core/seam.h"
#include "platform/hosted/reading.h"

namespace hosted_pc {

namespace {

Host* host = nullptr;

}  // namespace

void ConsoleStartup(Host& the_host) {
  host = &the_host;
}

bool ConsoleWriteOut(std::string_view what, std::string_view bytes) {
  std::string reason;
  switch (host->WriteStdout(bytes, reason)) {
    case ConsoleResult::kWritten:
      return true;
    case ConsoleResult::kReaderGone:
      // `dt510 | head -3`: the run ends quietly, as other tools do.
      return false;
    case ConsoleResult::kFailed:
      break;
  }
  // A string_view need not end in a null byte, hence the explicit length.
  std::fprintf(stderr, "dt510: cannot write the %.*s: %s\n", static_cast<int>(what.size()),
               what.data(), reason.c_str());
  return false;
}

bool ConsoleWriteText(std::string_view what, std::string_view text) {
  // Line ends are expanded into a copy first, so the whole text goes out in one call.
  std::string lines;
  for (const char c : text) {
    if (c == '\n')
      lines += host->TextLineEnd();
    else
      lines += c;
  }
  return ConsoleWriteOut(what, lines);
}

}  // namespace hosted_pc

// Each line goes out whole, at its end.
bool ConsoleWrite(const char* bytes, uint16_t count) {
  // Checked here because a line that is only kept never reaches WriteStdout, where a stop would
  // also be noticed.
  hosted_pc::host->EndOnPendingStop();
  if (hosted_pc::ReadingKeepsReport()) {
    hosted_pc::KeepReportLine(bytes, count);
    return true;
  }
  return hosted_pc::ConsoleWriteOut("report", std::string_view(bytes, count));
}

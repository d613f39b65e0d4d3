// The console is the standard output handle, written directly: each line goes out whole, at its
// end, as the exact bytes of the report (CR LF included) also when it is redirected.
#include <windows.h>

#include <cstdio>

#include "core/seam.h"
#include "platform/hosted/reading.h"
#include "platform/windows/console_control.h"
#include "platform/windows/win_error.h"

namespace {

// The run ends on a failed line without a word of its own: say why, once, where stderr can
// take it.
bool ReportFailure(const std::string& reason) {
  std::fprintf(stderr, "dt510: cannot write the report: %s\n", reason.c_str());
  return false;
}

}  // namespace

bool ConsoleWrite(const char* bytes, uint16_t count) {
  windows_pc::EndOnPendingStop();
  if (hosted_pc::ReadingKeepsReport()) {
    hosted_pc::KeepReportLine(bytes, count);
    return true;
  }
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  uint16_t done = 0;
  while (done < count) {
    DWORD written = 0;
    if (!WriteFile(out, bytes + done, count - done, &written, nullptr)) {
      // A console stop breaks off a write that blocks; otherwise a full disk, a closed pipe,
      // no standard output at all.
      const DWORD failure = GetLastError();
      windows_pc::EndOnPendingStop();
      // The reader went away (`dt510 | more` left early): the run ends quietly. Wine says
      // the pipe is not connected.
      if (failure == ERROR_NO_DATA || failure == ERROR_BROKEN_PIPE ||
          failure == ERROR_PIPE_NOT_CONNECTED)
        return false;
      return ReportFailure(windows_pc::ErrorText(failure));
    }
    if (written == 0) return ReportFailure("nothing was written");
    done = static_cast<uint16_t>(done + written);
  }
  return true;
}

// The console is the standard output handle, written directly: the exact bytes (CR LF
// included) also when it is redirected.
#include "platform/windows/console.h"

#include <windows.h>

#include "platform/windows/console_control.h"
#include "platform/windows/win_error.h"

namespace windows_host {

hosted_pc::ConsoleResult WriteStdout(std::string_view bytes, std::string& reason) {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD written = 0;
    if (!WriteFile(out, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &written,
                   nullptr)) {
      // A console stop breaks off a write that blocks; otherwise a full disk, a closed pipe,
      // no standard output at all.
      const DWORD failure = GetLastError();
      windows_host::EndOnPendingStop();
      // The reader went away (`dt510 | more` left early). Wine says the pipe is not
      // connected.
      if (failure == ERROR_NO_DATA || failure == ERROR_BROKEN_PIPE ||
          failure == ERROR_PIPE_NOT_CONNECTED)
        return hosted_pc::ConsoleResult::kReaderGone;
      reason = ErrorText(failure);
      return hosted_pc::ConsoleResult::kFailed;
    }
    if (written == 0) {
      reason = "nothing was written";
      return hosted_pc::ConsoleResult::kFailed;
    }
    done += written;
  }
  return hosted_pc::ConsoleResult::kWritten;
}

}  // namespace windows_host

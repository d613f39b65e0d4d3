// The console is stdout, written directly: each line goes out whole, at its end.
#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "core/seam.h"
#include "platform/hosted/reading.h"
#include "platform/linux/signals.h"

namespace {

// The run ends on a failed line without a word of its own: say why, once, where stderr can
// take it.
bool ReportFailure(const char* reason) {
  std::fprintf(stderr, "dt510: cannot write the report: %s\n", reason);
  return false;
}

}  // namespace

bool ConsoleWrite(const char* bytes, uint16_t count) {
  linux_pc::EndOnPendingSignal();
  if (hosted_pc::ReadingKeepsReport()) {
    hosted_pc::KeepReportLine(bytes, count);
    return true;
  }
  uint16_t done = 0;
  while (done < count) {
    const ssize_t written = write(STDOUT_FILENO, bytes + done, count - done);
    if (written > 0) {
      done = static_cast<uint16_t>(done + written);
    } else if (written < 0 && errno == EINTR) {
      linux_pc::EndOnPendingSignal();
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A non-blocking stdout that is full for now (a terminal paused with Ctrl-S, a slow
      // pipe): wait until it takes more, or until a signal ends the run.
      pollfd fds[2] = {{STDOUT_FILENO, POLLOUT, 0}, {linux_pc::WakeFd(), POLLIN, 0}};
      if (poll(fds, 2, -1) < 0 && errno != EINTR) return ReportFailure(std::strerror(errno));
      linux_pc::EndOnPendingSignal();
    } else if (written < 0 && errno == EPIPE) {
      // The reader went away (`dt510 | head -3`): the run ends quietly, as other tools do.
      return false;
    } else if (written < 0) {
      // A full disk, a broken redirection, a descriptor not open for writing.
      return ReportFailure(std::strerror(errno));
    } else {
      return ReportFailure("nothing was written");
    }
  }
  return true;
}

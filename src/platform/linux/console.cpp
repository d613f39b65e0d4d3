// The console is stdout, written directly.
#include "platform/linux/console.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <cstring>

#include "platform/linux/signals.h"

namespace linux_host {

hosted_pc::ConsoleResult WriteStdout(std::string_view bytes, std::string& reason) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (written > 0) {
      done += static_cast<size_t>(written);
    } else if (written < 0 && errno == EINTR) {
      linux_host::EndOnPendingStop();
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A non-blocking stdout that is full for now (a terminal paused with Ctrl-S, a slow
      // pipe): wait until it takes more, or until a signal ends the run.
      pollfd fds[2] = {{STDOUT_FILENO, POLLOUT, 0}, {WakeFd(), POLLIN, 0}};
      if (poll(fds, 2, -1) < 0 && errno != EINTR) {
        reason = std::strerror(errno);
        return hosted_pc::ConsoleResult::kFailed;
      }
      linux_host::EndOnPendingStop();
    } else if (written < 0 && errno == EPIPE) {
      return hosted_pc::ConsoleResult::kReaderGone;
    } else {
      // A full disk, a file at its size limit, a broken redirection, a descriptor not open for
      // writing.
      reason = written < 0 ? std::strerror(errno) : "nothing was written";
      return hosted_pc::ConsoleResult::kFailed;
    }
  }
  return hosted_pc::ConsoleResult::kWritten;
}

}  // namespace linux_host

#include "platform/linux/standard_streams.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

namespace linux_host {

void ReopenClosedStandardStreams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is `fd` itself, as the ones below it are open by now.
    const int reopened = open("/dev/null", O_RDONLY);
    if (reopened >= 0 && reopened != fd) close(reopened);
  }
}

}  // namespace linux_host

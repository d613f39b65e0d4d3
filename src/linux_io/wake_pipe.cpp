/*
 * Makes a non-blocking pipe and writes one byte per wake; when the pipe is full the write fails
 * harmlessly, as the reader is already woken.
 */
#include "linux_io/wake_pipe.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

namespace linux_io {

bool WakePipe::Open() {
  if (pipe2(fds_, O_CLOEXEC | O_NONBLOCK) == 0) return true;
  fds_[0] = fds_[1] = -1;
  return false;
}

void WakePipe::Wake() const {
  if (fds_[1] < 0) return;
  const int saved_errno = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t ignored = write(fds_[1], &byte, 1);
  errno = saved_errno;
}

}  // namespace linux_io

// The console is stdout, written directly: each line goes out whole, at its end.
#include <errno.h>
#include <unistd.h>

#include "core/seam.h"
#include "platform/linux/signals.h"

bool ConsoleWrite(const char* bytes, uint16_t count) {
  linux_pc::EndOnPendingSignal();
  uint16_t done = 0;
  while (done < count) {
    const ssize_t written = write(STDOUT_FILENO, bytes + done, count - done);
    if (written > 0) {
      done = static_cast<uint16_t>(done + written);
    } else if (written < 0 && errno == EINTR) {
      linux_pc::EndOnPendingSignal();
    } else {
      return false;  // a full disk, a closed pipe (EPIPE), a broken redirection
    }
  }
  return true;
}

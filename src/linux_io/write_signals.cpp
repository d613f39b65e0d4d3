#include "linux_io/write_signals.h"

#include <signal.h>

namespace linux_io {

void IgnoreWriteSignals() {
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
}

}  // namespace linux_io

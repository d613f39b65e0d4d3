// The signals a failed write would raise.
#pragma once

namespace linux_io {

// Ignores SIGPIPE and SIGXFSZ: a reader that went away and a file grown to its size limit
// (ulimit -f) make the write fail (EPIPE, EFBIG), and the program ends as for any write that
// fails, instead of being ended by the signal.
void IgnoreWriteSignals();

}  // namespace linux_io

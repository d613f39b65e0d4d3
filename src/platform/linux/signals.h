// SIGINT and SIGTERM end the run from the main flow, where the port can be released: the
// signal handler only records the signal and wakes whoever waits on WakeFd().
#pragma once

namespace linux_pc {

// Also ignores SIGPIPE, so that a closed console pipe is a failed write (EPIPE).
void InstallSignals();
// The fd that becomes readable when a stop signal arrives.
int WakeFd();
// Ends the program with 128 + the signal when one has arrived.
void EndOnPendingSignal();

}  // namespace linux_pc

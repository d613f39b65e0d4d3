// Signals that would end the process end the run from the main flow instead, where the port
// can be released: the handler only records the signal and wakes whoever waits on WakeFd().
#pragma once

#include <signal.h>

namespace linux_pc {

// Catches every signal whose default action ends the process, except those that report a
// fault of the program itself; one that was ignored when the program started (nohup, a
// background job) stays ignored. Also ignores SIGPIPE, so that a closed console pipe is a
// failed write (EPIPE).
void InstallSignals();
// The signals InstallSignals catches, for threads to block so that they reach the main flow.
sigset_t EndingSignals();
// The fd that becomes readable when such a signal arrives.
int WakeFd();
// Ends the program when a signal has arrived: 128 + its number, or the console's failure
// status for SIGXFSZ.
void EndOnPendingSignal();

}  // namespace linux_pc

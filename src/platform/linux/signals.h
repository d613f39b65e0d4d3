// Signals that would end the process end the run from the main flow instead, where the port
// can be released: the handler only records the signal and wakes whoever waits on WakeFd().
#pragma once

#include <signal.h>

namespace linux_host {

// Catches every signal whose default action ends the process, except those that report a
// fault of the program itself; one that was ignored when the program started (nohup, a
// background job) stays ignored.
void InstallSignals();
// The signals InstallSignals catches, for threads to block so that they reach the main flow.
sigset_t EndingSignals();
// The fd that becomes readable when such a signal arrives.
int WakeFd();
// Ends the program with 128 + the signal's number when one has arrived.
void EndOnPendingStop();

}  // namespace linux_host

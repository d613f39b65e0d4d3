// One thread per opened tty: it moves bytes from the host line into the UART, one at a time,
// and runs the receive interrupt for each.
#pragma once

#include <string>

namespace linux_io {
class TtyLine;
}  // namespace linux_io

namespace linux_pc {

// Starts reception of `tty` into UART number `uart` (its index in ComDevices). Without a
// thread nothing would arrive: false, with the reason in `error`, when none can be started.
bool StartReception(int uart, const linux_io::TtyLine& tty, std::string& error);
// For the start of a wait, which nothing of the main flow can see into: the reception
// threads let the host lines gather what arrives and take it in batches, instead of waking
// for every byte.
void GatherWhileWaiting();
// For the end of a wait, with the receive interrupts live: returns once every byte that the
// host lines hold now has reached its UART and been taken by the handler, one per interrupt,
// so that what arrived within the wait is in the ring even when a reception thread ran late
// (a loaded host, a run stopped with SIGTSTP and continued). Ends the gathering.
void TakeWhatArrived();
// Stops and joins every reception thread.
void StopReception();

}  // namespace linux_pc

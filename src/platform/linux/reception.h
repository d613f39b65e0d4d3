// One thread per opened tty: it moves bytes from the host line into the UART, one at a time,
// and runs the receive interrupt for each.
#pragma once

#include <string>

namespace host {
class TtyLine;
}  // namespace host

namespace linux_pc {

// Starts reception of `tty` into UART number `uart` (its index in ComDevices). Without a
// thread nothing would arrive: false, with the reason in `error`, when none can be started.
bool StartReception(int uart, const host::TtyLine& tty, std::string& error);
// Stops and joins every reception thread.
void StopReception();

}  // namespace linux_pc

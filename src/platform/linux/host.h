// The Linux host of the software PC: each serial port on the host tty wired to it, signals as
// the stops, a timer for the delay, _exit as the end.
#pragma once

#include <cstdint>

namespace linux_pc {

// Start-up state of the machine; also installs the stop signals.
void MachineStartup();
// Sleeps `ms` milliseconds, or until an ending signal arrives.
void Sleep(uint16_t ms);

}  // namespace linux_pc

// The Windows host of the software PC: each serial port on the COM port wired to it, console
// control events as the stops, a waitable timer for the delay, ExitProcess as the end.
#pragma once

#include <cstdint>

namespace windows_pc {

// Start-up state of the machine; also installs the console control handler.
void MachineStartup();
// Sleeps `ms` milliseconds, or until a console control event arrives.
void Sleep(uint16_t ms);

}  // namespace windows_pc

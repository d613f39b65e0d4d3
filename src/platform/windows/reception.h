// One thread per opened port: it moves bytes from the line into the UART, one at a time, and
// runs the receive interrupt for each.
#pragma once

#include <windows.h>

#include <string>

namespace windows_pc {

// Starts reception of `port` into UART number `uart` (its index in kComPorts). Without a
// thread nothing would arrive: false, with the reason in `error`, when none can be started.
bool StartReception(int uart, HANDLE port, std::string& error);
// Stops and joins every reception thread.
void StopReception();

}  // namespace windows_pc

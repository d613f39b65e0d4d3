// Ctrl-C, Ctrl-Break, a closed console window, log-off and shut-down end the run from the main
// flow, where the port can be released: the handler only records the event, wakes the delay
// and breaks off a console write that blocks.
#pragma once

#include <windows.h>

#include <cstdint>

namespace windows_host {

// The exit status a console control event ends the run with: that of the signal it stands
// for, SIGINT (130) for Ctrl-C and Ctrl-Break, SIGHUP (129) for a closed console window,
// log-off and shut-down.
uint8_t StatusOfConsoleEvent(DWORD event);

void InstallConsoleControl();
// Signalled when a console control event has arrived.
HANDLE WakeEvent();
// Ends the program with its status (130 for Ctrl-C and Ctrl-Break) when one has arrived.
void EndOnPendingStop();

}  // namespace windows_host

// The Windows host of the hosted program: each serial port on the COM port wired to it, console
// control events as the stops, a waitable timer for the delay, the standard output handle
// written directly, ExitProcess as the end, after the wait for Enter where Explorer started
// the program.
#pragma once

#include "platform/hosted/host.h"

namespace windows_host {

hosted_pc::Host& TheHost();

}  // namespace windows_host

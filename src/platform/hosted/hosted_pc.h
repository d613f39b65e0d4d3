// The software PC of a hosted machine (Linux, Windows): the PC board of src/hw with each
// UART's line on a device of the host, reached through hosted_pc::Line. It implements the
// seam's port, interrupt, vector and delay functions and EndProcess: it binds the UARTs to
// their lines, runs one reception thread per open line that stands in for the interrupt, and
// reports the device failures. A host supplies its lines, its stop events, its delay and its
// exit.
#pragma once

#include "platform/hosted/host.h"

namespace hosted_pc {

// Start-up state of the PC, on `host`'s lines, all closed; each opens at its UART's first
// access. The host's stops are installed first.
void MachineStartup(Host& host);

}  // namespace hosted_pc

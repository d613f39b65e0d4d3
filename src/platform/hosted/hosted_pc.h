// The hosted PC (Linux, Windows): the PC board of src/hw with each UART's line on a device of
// the host, reached through hosted_pc::Line. It implements the seam's port, interrupt, vector
// and delay functions and EndProcess: it binds the UARTs to their lines, reads them in the
// program's one flow and hands their bytes to the UARTs, and reports the device failures.
#pragma once

#include "platform/hosted/host.h"

namespace hosted_pc {

// Start-up state of the PC, on `host`'s lines, all closed; each opens at its UART's first
// access. The host's stops are installed first.
void PcStartup(Host& host);

}  // namespace hosted_pc

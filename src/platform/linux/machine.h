// The software PC on a Linux host: the hosted PC with each UART's line on a host tty, and the
// reception threads that stand in for the interrupt.
#pragma once

namespace linux_pc {

// Start-up state of the machine; also installs the stop signals.
void MachineStartup();

}  // namespace linux_pc

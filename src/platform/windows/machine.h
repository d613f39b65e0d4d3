// The software PC on a Windows host: the hosted PC with each UART's line on a COM port, and
// the reception threads that stand in for the interrupt.
#pragma once

namespace windows_pc {

// Start-up state of the machine; also installs the console control handler.
void MachineStartup();

}  // namespace windows_pc

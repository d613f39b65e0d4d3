// The software PC on a Windows host: the hosted PC with each UART's line on a COM port, and
// the reception threads that stand in for the interrupt.
#pragma once

#include "platform/hosted/hosted_pc.h"

namespace windows_pc {

// Start-up state of the machine; also installs the console control handler.
void MachineStartup();

using hosted_pc::LineReceived;
using hosted_pc::MachineChanged;
using hosted_pc::MachineLock;
using hosted_pc::ReceiverFull;
using hosted_pc::ServeInterrupts;

}  // namespace windows_pc

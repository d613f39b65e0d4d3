// The software PC on a Linux host: the hosted PC with each UART's line on a host tty, and the
// reception threads that stand in for the interrupt.
#pragma once

#include "platform/hosted/hosted_pc.h"

namespace linux_pc {

// Start-up state of the machine; also installs the stop signals.
void MachineStartup();

using hosted_pc::LineReceived;
using hosted_pc::MachineChanged;
using hosted_pc::MachineLock;
using hosted_pc::ReceiverFull;
using hosted_pc::ServeInterrupts;

}  // namespace linux_pc

#include "platform/linux/host.h"

#include <unistd.h>

#include <array>

#include "platform/hosted/hosted_pc.h"
#include "platform/linux/signals.h"
#include "platform/linux/tty_com_line.h"

namespace linux_pc {

namespace {

std::array<TtyComLine, 4> lines = {TtyComLine(0), TtyComLine(1), TtyComLine(2), TtyComLine(3)};

hosted_pc::Line& LineOf(int index) {
  return lines[static_cast<size_t>(index)];
}

[[noreturn]] void Exit(uint8_t status) {
  _exit(status);
}

constexpr hosted_pc::Host kLinuxHost = {LineOf, EndOnPendingSignal, Sleep, Exit};

}  // namespace

void MachineStartup() {
  InstallSignals();
  hosted_pc::MachineStartup(kLinuxHost);
}

}  // namespace linux_pc

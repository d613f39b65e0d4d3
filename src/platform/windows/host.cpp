#include "platform/windows/host.h"

#include <windows.h>

#include <array>

#include "platform/hosted/hosted_pc.h"
#include "platform/windows/com_port_line.h"
#include "platform/windows/console_control.h"
#include "platform/windows/explorer_console.h"

namespace windows_pc {

namespace {

std::array<ComPortLine, 4> lines = {ComPortLine(0), ComPortLine(1), ComPortLine(2), ComPortLine(3)};

hosted_pc::Line& LineOf(int index) {
  return lines[static_cast<size_t>(index)];
}

[[noreturn]] void Exit(uint8_t status) {
  WaitAtTheEnd(status);
  ExitProcess(status);
}

constexpr hosted_pc::Host kWindowsHost = {LineOf, EndOnPendingStop, Sleep, Exit};

}  // namespace

void MachineStartup() {
  InstallConsoleControl();
  hosted_pc::MachineStartup(kWindowsHost);
}

}  // namespace windows_pc

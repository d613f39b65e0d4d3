// The Windows host of the software PC: each of the board's serial ports on the COM port wired
// to it, console control events as the stops, ExitProcess as the end.
#include "platform/windows/machine.h"

#include <windows.h>

#include <array>
#include <string>

#include "platform/hosted/hosted_pc.h"
#include "platform/windows/com_ports.h"
#include "platform/windows/comm_port.h"
#include "platform/windows/console_control.h"
#include "platform/windows/reception.h"
#include "platform/windows/uart_port.h"
#include "platform/windows/win_error.h"

namespace windows_pc {

namespace {

std::array<CommPort, 4> lines;

void Bind(int index, hw::Uart8250& uart, std::string& refused) {
  BindUartToPort(uart, lines[static_cast<size_t>(index)], refused);
}

bool Open(int index, std::string& error) {
  CommPort& line = lines[static_cast<size_t>(index)];
  return line.Open(ComDevice(index), error) && StartReception(index, line.Handle(), error);
}

uint8_t ModemControl(int index) {
  return lines[static_cast<size_t>(index)].ModemControlAtOpen();
}

std::string DeviceName(int index) {
  return Narrow(ComDevice(index));
}

[[noreturn]] void Exit(uint8_t status) {
  StopReception();
  for (CommPort& line : lines) line.Close();
  ExitProcess(status);
}

constexpr hosted_pc::Host kWindowsHost = {Bind, Open, ModemControl, DeviceName, EndOnPendingStop,
                                          Exit};

}  // namespace

void MachineStartup() {
  InstallConsoleControl();
  hosted_pc::MachineStartup(kWindowsHost);
}

}  // namespace windows_pc

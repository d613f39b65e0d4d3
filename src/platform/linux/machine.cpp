// The Linux host of the software PC: each of the board's serial ports on the host tty wired
// to it, signals as the stops, _exit as the end.
#include "platform/linux/machine.h"

#include <unistd.h>

#include <array>
#include <string>

#include "linux_io/tty_line.h"
#include "platform/hosted/hosted_pc.h"
#include "platform/linux/com_devices.h"
#include "platform/linux/reception.h"
#include "platform/linux/signals.h"
#include "platform/linux/uart_tty.h"

namespace linux_pc {

namespace {

std::array<linux_io::TtyLine, 4> ttys;

void Bind(int index, hw::Uart8250& uart, std::string& refused) {
  BindUartToTty(uart, ttys[static_cast<size_t>(index)], refused);
}

bool Open(int index, std::string& error) {
  linux_io::TtyLine& tty = ttys[static_cast<size_t>(index)];
  return tty.Open(ComDevicePath(index), error) && StartReception(index, tty, error);
}

uint8_t ModemControl(int index) {
  return ModemControlAtOpen(ttys[static_cast<size_t>(index)]);
}

std::string DeviceName(int index) {
  return ComDevicePath(index);
}

[[noreturn]] void Exit(uint8_t status) {
  StopReception();
  for (linux_io::TtyLine& tty : ttys) tty.Close();
  _exit(status);
}

constexpr hosted_pc::Host kLinuxHost = {Bind, Open, ModemControl, DeviceName, EndOnPendingSignal,
                                        Exit};

}  // namespace

void MachineStartup() {
  InstallSignals();
  hosted_pc::MachineStartup(kLinuxHost);
}

}  // namespace linux_pc

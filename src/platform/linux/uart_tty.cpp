#include "platform/linux/uart_tty.h"

#include "pc/serial_reg.h"
#include "platform/linux/signals.h"

namespace linux_pc {

void BindUartToTty(hw::Uart8250& uart, linux_io::TtyLine& tty, std::string& refused) {
  // The first refusal is the one reported; the run ends on it.
  const auto note = [&refused](bool applied, const std::string& error) {
    if (!applied && refused.empty()) refused = error;
  };
  uart.hooks.transmit = [&tty, note](const hw::TxChar& c) {
    std::string error;
    // A signal that ends the run cuts a wait for the device short; it is seen first.
    note(tty.Write(c.byte, WakeFd(), error), error);
  };
  uart.hooks.format_changed = [&tty, note](const hw::LineFormat& format) {
    std::string error;
    note(tty.SetFormat(format, error), error);
  };
  uart.hooks.break_changed = [&tty, note](bool on) {
    std::string error;
    note(tty.SetBreak(on, error), error);
  };
  uart.hooks.modem_control_changed = [&tty, note](uint8_t mcr) {
    std::string error;
    note(tty.SetModemLines((mcr & UART_MCR_DTR) != 0, (mcr & UART_MCR_RTS) != 0, error), error);
  };
}

uint8_t ModemControlAtOpen(const linux_io::TtyLine& tty) {
  return static_cast<uint8_t>((tty.DtrAtOpen() ? UART_MCR_DTR : 0) |
                              (tty.RtsAtOpen() ? UART_MCR_RTS : 0));
}

}  // namespace linux_pc

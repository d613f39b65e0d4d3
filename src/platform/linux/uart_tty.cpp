#include "platform/linux/uart_tty.h"

namespace linux_pc {

void BindUartToTty(hw::Uart8250& uart, HostTty& tty, std::string& refused) {
  // The first refusal is the one reported; the run ends on it.
  const auto note = [&refused](bool applied, const std::string& error) {
    if (!applied && refused.empty()) refused = error;
  };
  uart.hooks.transmit = [&tty](const hw::TxChar& c) { tty.Write(c.byte); };
  uart.hooks.format_changed = [&tty, note](const hw::LineFormat& format) {
    std::string error;
    note(tty.ApplyFormat(format, error), error);
  };
  uart.hooks.break_changed = [&tty, note](bool on) {
    std::string error;
    note(tty.ApplyBreak(on, error), error);
  };
  uart.hooks.modem_control_changed = [&tty, note](uint8_t mcr) {
    std::string error;
    note(tty.ApplyModemControl(mcr, error), error);
  };
}

}  // namespace linux_pc

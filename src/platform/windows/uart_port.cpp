/*
 * Installs four callbacks on the UART that forward to the port, three of which can be refused.
 * They keep references to `port` and `refused`, so both must outlive the hooks.
 */
#include "platform/windows/uart_port.h"

namespace windows_pc {

void BindUartToPort(hw::Uart8250& uart, CommPort& port, std::string& refused) {
  // The first refusal is the one reported; the run ends on it.
  const auto note = [&refused](bool applied, const std::string& error) {
    if (!applied && refused.empty()) refused = error;
  };
  uart.hooks.transmit = [&port](const hw::TxChar& c) { port.Write(c.byte); };
  // `note` is a local, so it is copied into the hook; the copy still refers to the caller's
  // `refused`.
  uart.hooks.format_changed = [&port, note](const hw::LineFormat& format) {
    std::string error;
    note(port.ApplyFormat(format, error), error);
  };
  uart.hooks.break_changed = [&port, note](bool on) {
    std::string error;
    note(port.ApplyBreak(on, error), error);
  };
  uart.hooks.modem_control_changed = [&port, note](uint8_t mcr) {
    std::string error;
    note(port.ApplyModemControl(mcr, error), error);
  };
}

}  // namespace windows_pc

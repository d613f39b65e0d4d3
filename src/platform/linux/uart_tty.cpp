#include "platform/linux/uart_tty.h"

namespace linux_pc {

void BindUartToTty(hw::Uart8250& uart, HostTty& tty, std::string& refused) {
  // The first refusal is the one reported; the run ends on it.
  const auto note = [&refused](bool applied, const std::string& error) {
    if (!applied && refused.empty()) refused = error;
  };
  uart.hooks.transmit = [&tty](const hw::TxChar& c) { tty.Write(c.byte); };
  uart.hooks.lcr_written = [&tty, note](uint8_t lcr) {
    std::string error;
    note(tty.ApplyLineControl(lcr, error), error);
  };
  uart.hooks.divisor_written = [&tty, note](uint16_t divisor) {
    std::string error;
    note(tty.ApplyDivisor(divisor, error), error);
  };
  uart.hooks.mcr_written = [&tty, note](uint8_t mcr) {
    std::string error;
    note(tty.ApplyModemControl(mcr, error), error);
  };
}

}  // namespace linux_pc

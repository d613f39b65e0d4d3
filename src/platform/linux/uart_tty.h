// One 8250's line on a host tty: the UART's programming becomes the tty's settings and what
// the UART transmits goes out on the tty.
#pragma once

#include <string>

#include "hw/uart_8250.h"
#include "linux_io/tty_line.h"

namespace linux_pc {

// The UART's format and bit rate and its break to the tty, MCR's DTR and RTS to its modem
// lines, each character of the transmitter to write(2). A setting the tty refuses, or a
// character it does not take, leaves its reason in `refused`, for the caller to report once
// the register access is over.
void BindUartToTty(hw::Uart8250& uart, linux_io::TtyLine& tty, std::string& refused);
// DTR and RTS as the tty had them when it was opened, as MCR bits: the UART starts from them,
// so that a run keeps DTR as it was.
uint8_t ModemControlAtOpen(const linux_io::TtyLine& tty);

}  // namespace linux_pc

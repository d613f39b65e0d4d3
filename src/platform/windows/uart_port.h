// One 8250's line on a Windows COM port: the UART's programming becomes the port's settings and
// what the UART transmits goes out on the port.
#pragma once

#include <string>

#include "hw/uart_8250.h"
#include "platform/windows/comm_port.h"

namespace windows_pc {

// The UART's format and bit rate and its break to the port, MCR's DTR and RTS to its modem
// lines, each character of the transmitter to WriteFile. A setting the port refuses leaves its
// reason in `refused`, for the caller to report once the register access is over.
void BindUartToPort(hw::Uart8250& uart, CommPort& port, std::string& refused);

}  // namespace windows_pc

// The interrupt-driven serial port: open, close, send and receive for the measurement run and
// the Modbus master, and the release and start-up for the program's ends and start.
#pragma once

#include <stdint.h>

#include "core/common/text.h"

// Programs the UART of port `port_index` (0 to 3) with line control `line_control` and baud
// divisor `divisor`, installs the receive handler and unmasks its IRQ.
void ComOpen(uint8_t line_control, uint16_t port_index, uint16_t divisor);
// UART interrupt off, IRQ masked, the previous handler back; nothing while the port is closed.
void ComClose();
// Sends every character, polling the transmit holding register before each one.
void ComSendString(const Text& text);
// Waits the fixed 500 ms, then drains what the ring holds (at most a text's 255 characters).
Text ComReceiveString();

// Closes the port if it is open, for the program's ends that do not pass through ComClose.
void ComRelease();
// Start-up state: closed, empty ring at slot 0.
void ComStartup();

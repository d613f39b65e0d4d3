// One thread per opened tty: it moves bytes from the host line into the UART, one at a time,
// and runs the receive interrupt for each.
#pragma once

namespace linux_pc {

class HostTty;

// Starts reception of `tty` into UART number `uart` (its index in ComDevices).
void StartReception(int uart, const HostTty& tty);
// Stops and joins every reception thread.
void StopReception();

}  // namespace linux_pc

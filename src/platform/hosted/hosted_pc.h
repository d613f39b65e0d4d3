// The software PC of a hosted machine (Linux, Windows): the PC board of src/hw, shared by the
// main flow and the reception threads that stand in for the interrupt, with each UART's line
// on a device of the host. It implements the seam's port, interrupt and vector functions and
// EndProcess; a host platform supplies its devices, its stop events and its exit.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "hw/uart_8250.h"

namespace hosted_pc {

// What a host platform gives the PC. Each function gets the serial port's index, 0 for COM1.
struct Host {
  // Binds the UART's line side to the port's device: the UART's format, break, modem lines
  // and transmitter reach the device once it is open. A setting the device refuses leaves its
  // reason in `refused`, for the PC to report once the register access is over.
  void (*bind)(int index, hw::Uart8250& uart, std::string& refused);
  // Opens the port's device and starts its reception; false with the reason in `error`.
  bool (*open)(int index, std::string& error);
  // DTR and RTS as the device had them when it was opened, in MCR's bits.
  uint8_t (*modem_control_at_open)(int index);
  // The device's name, for a line that says why it failed.
  std::string (*device_name)(int index);
  // Ends the run here when a stop (a signal, a console event) is pending.
  void (*end_on_pending_stop)();
  // Stops reception, closes every device and ends the process.
  [[noreturn]] void (*exit)(uint8_t status);
};

// Start-up state of the PC, on `host`'s devices, all closed; each opens at its UART's first
// access.
void MachineStartup(const Host& host);

// For the reception threads: the machine's lock and the condition that every change of the
// UARTs, the 8259 or the interrupt flag is announced on.
std::mutex& MachineLock();
std::condition_variable& MachineChanged();

// With the lock held: whether the UART at `uart` has a byte in RBR that was not read yet.
bool ReceiverFull(int uart);
// With the lock held: a byte from the line into RBR, as the UART's shift register would.
void LineReceived(int uart, uint8_t byte);
// Waits, with the lock held through `lock`, until the UART's byte was read or `stop`; meanwhile
// takes each interrupt that the 8259 presents while the interrupt flag is set.
void ServeInterrupts(int uart, std::unique_lock<std::mutex>& lock, const bool& stop);

}  // namespace hosted_pc

// The software PC on a Windows host: four 8250 UARTs whose lines are COM ports, the master
// 8259, the interrupt flag and the vector table, shared by the main flow and the reception
// threads that stand in for the interrupt.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace windows_pc {

// Start-up state of the machine; also installs the console control handler.
void MachineStartup();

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

}  // namespace windows_pc

// Inside the hosted PC: the board, its lock and the state of each serial port, shared by the
// port functions and the reception threads. Nothing outside src/platform/hosted includes it.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "hw/pc_board.h"
#include "platform/hosted/host.h"

namespace hosted_pc {

// A 16550's transmit FIFO: the transmitter holds this many bytes before they go out.
inline constexpr size_t kTransmitFifo = 16;

struct Port {
  bool claimed = false;  // the line was opened, or its failure reported
  bool open = false;
  std::string failure;  // a setting the line refused or bytes it failed, from the latest access
  // The UART's format, until the line is given it: a set-up changes the format register by
  // register, and the line takes only the one the set-up ends with.
  std::optional<hw::LineFormat> format;
  // DTR and RTS as MCR has them, until the line is given them, after the format: a tty taken
  // off speed 0 raises both by itself.
  std::optional<uint8_t> modem_control;
  uint8_t modem_lines = 0;  // DTR and RTS as the line has them
  // The bytes the UART sent and the line has not been given yet.
  std::array<uint8_t, kTransmitFifo> held{};
  size_t held_count = 0;
  // The reception thread, from the open on.
  std::thread reception;
  bool take_requested = false;  // the main flow waits until the thread takes what arrived
};

// The board's UARTs are untimed: the host's line takes each character at once. Everything
// but `host` and the ports' threads is guarded by `lock`.
struct Machine : hw::PcBoard {
  explicit Machine(const Host& the_host);

  // The transmitter's byte into its FIFO; a full FIFO goes out.
  void Hold(size_t index, uint8_t byte);
  // What the transmitter holds goes to the line in one write, after the format it was sent
  // in; a failure is left in the port.
  void SendHeld(size_t index);
  // The line takes the UART's format and modem lines, if they changed, and what the
  // transmitter holds.
  void Settle(size_t index);
  // Waits, with the lock held through `guard`, until the UART's byte was read or the machine
  // stops; meanwhile takes each interrupt that the 8259 presents while IF is set.
  void ServeInterrupts(int uart, std::unique_lock<std::mutex>& guard);

  // Reception (reception.cpp). With the lock held: starts the line's thread; false, with the
  // reason in `error`, when none can be started.
  bool StartReception(int index, std::string& error);
  // With the lock held: for the start of a wait, which nothing of the main flow can see into.
  void GatherWhileWaiting();
  // For the end of a wait, with the receive interrupts live: returns once what the lines held
  // at that moment (one read each) has reached the UARTs and been taken by the handler, one
  // byte per interrupt.
  void TakeWhatArrived();
  // Stops and joins every reception thread.
  void StopReception();

  Host host;
  std::mutex lock;
  // Announces every change of the UARTs, the 8259 or the interrupt flag.
  std::condition_variable changed;
  // Announces the end of a take only, so that the main flow waiting for it is not woken by
  // every byte that goes in.
  std::condition_variable taken;
  std::array<Port, hw::kPcSerialPorts.size()> ports;
  bool in_handler = false;
  bool stopping = false;
  bool main_waiting = false;  // in a wait, until TakeWhatArrived()
};

}  // namespace hosted_pc

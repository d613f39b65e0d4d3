// Inside the hosted PC: the board and the state of each serial port, shared by the port
// functions and the wait. Everything runs in the program's one flow: the receive interrupt is
// taken between two of its platform calls, as a CPU takes it between two instructions.
// Nothing outside src/platform/hosted includes it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "hw/pc_board.h"
#include "platform/hosted/host.h"

namespace hosted_pc {

// A 16550's transmit FIFO: the transmitter holds this many bytes before they go out.
inline constexpr size_t kTransmitFifo = 16;

// The bytes read from the line that the UART has not received yet, [next, end) of the port's
// buffer: RBR takes the next only once it was read.
struct Arrivals {
  size_t next = 0;
  size_t end = 0;

  bool Empty() const { return next == end; }
};

struct Port {
  bool claimed = false;  // the line was opened, or its failure reported
  bool open = false;
  bool gone = false;    // the line's far end went away: it is not read again
  bool sent = false;    // bytes went to the line since it last drained
  std::string failure;  // a setting the line refused or bytes it failed, from the latest access
  // The UART's format, until the line is given it: a set-up changes the format register by
  // register, and the line takes only the one the set-up ends with.
  std::optional<hw::LineFormat> format;
  // DTR and RTS as MCR has them, until the line is given them, after the format: a tty taken
  // off speed 0 raises both by itself.
  std::optional<uint8_t> modem_control;
  uint8_t modem_lines = 0;  // DTR and RTS as the line has them
  // The bytes the UART sent and the line has not been given yet.
  std::array<uint8_t, kTransmitFifo> held;
  size_t held_count = 0;
  Arrivals arrivals;
};

// The board's UARTs are untimed: the host's line takes each character at once.
struct HostedPc : hw::PcBoard {
  explicit HostedPc(Host& the_host);

  // The transmitter's byte into its FIFO; a full FIFO goes out.
  void Hold(size_t index, uint8_t byte);
  // What the transmitter holds goes to the line in one write, after the format it was sent
  // in; a failure is left in the port.
  void SendHeld(size_t index);
  // The line takes the UART's format and modem lines, if they changed, and what the
  // transmitter holds.
  void Settle(size_t index);
  // Waits until the line has sent what it was given; a failure is left in the port.
  void Drain(size_t index);

  // Reception (reception.cpp). One read of what the line holds, into the port's arrivals,
  // when they are used up.
  void Gather(size_t index);
  // The arrivals into the UARTs, each once the UART's RBR was read, and every interrupt that
  // is due meanwhile: the program's receive entry runs its handler.
  void ReceiveArrivals();
  // The program's wait of `ms`, which begins once the lines have sent what they were given:
  // the lines are read at the deadline, and before it as often as their buffers need.
  void Wait(uint16_t ms);

  Host& host;
  std::array<Port, hw::kPcSerialPorts.size()> ports;
  bool in_interrupt = false;  // the receive handler runs
  // Each port's buffer of what its line gave, last and left as the start-up gives it: only the
  // bytes a read wrote are ever read, and no page of it is touched before.
  std::array<std::array<uint8_t, kLineBufferBytes>, hw::kPcSerialPorts.size()> received;
};

}  // namespace hosted_pc

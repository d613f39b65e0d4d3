// Port I/O, the interrupt flag, the vector services and the delay of the software PC, and the
// end of the process, for every hosted machine. The program's one flow runs them all: after
// each platform call of the main flow, the receive interrupts that are due are taken, as a
// CPU takes them between two instructions.
#include "platform/hosted/hosted_pc.h"

#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "core/seam.h"
#include "hw/pc_board.h"
#include "pc/serial_reg.h"
#include "platform/hosted/machine.h"
#include "platform/hosted/reading.h"
#include "platform/hosted/run_end.h"

namespace hosted_pc {

namespace {

constexpr uint16_t kUartPortMask = 0xFFF8;  // a UART decodes eight ports from its base

std::optional<Machine> machine;

int UartAt(uint16_t port) {
  for (size_t i = 0; i < hw::kPcSerialPorts.size(); ++i)
    if (hw::kPcSerialPorts[i].base == (port & kUartPortMask)) return static_cast<int>(i);
  return -1;
}

uint16_t OffsetOf(uint16_t port) {
  return port & static_cast<uint16_t>(~kUartPortMask);
}

[[noreturn]] void DeviceFailed(int index, const std::string& reason) {
  std::fprintf(stderr, "dt510: COM%d (%s): %s\n", index + 1,
               machine->host.LineAt(index).Name().c_str(), reason.c_str());
  EndProgram(ExitDeviceFailed);
}

// A setting the device refused, or bytes it did not take, end the run; a stop that came
// meanwhile (and cut a wait for the device short) ends it first.
void CheckApplied(int index) {
  if (index < 0) return;
  std::string& failure = machine->ports[static_cast<size_t>(index)].failure;
  if (failure.empty()) return;
  const std::string reason = std::move(failure);
  failure.clear();
  machine->host.EndOnPendingStop();
  DeviceFailed(index, reason);
}

// Before an access to a UART other than the sender's (an LSR poll, a THR write): what the
// transmitters hold goes to their lines, in one write each.
void SendHeldBytes() {
  for (size_t i = 0; i < machine->ports.size(); ++i) {
    machine->SendHeld(i);
    CheckApplied(static_cast<int>(i));
  }
}

// Before anything but an access to a UART: the lines take what their UARTs were given.
void SettleLines() {
  for (size_t i = 0; i < machine->ports.size(); ++i) {
    machine->Settle(i);
    CheckApplied(static_cast<int>(i));
  }
}

// The main flow's side of every platform call: a pending stop ends the run here. The
// handler's own calls are not the main flow's: the run ends once it has returned.
void EnterMainFlow() {
  if (!machine->in_interrupt) machine->host.EndOnPendingStop();
}

// The device is opened at the first access to its UART; a failure ends the run there, before
// anything has been sent. Returns the UART's index, or -1 for a port of no UART.
int ClaimUart(uint16_t port_address) {
  const int index = UartAt(port_address);
  if (index < 0) return index;
  Port& port = machine->ports[static_cast<size_t>(index)];
  if (port.claimed) return index;
  port.claimed = true;
  std::string error;
  Line& line = machine->host.LineAt(index);
  if (!line.Open(error)) DeviceFailed(index, error);
  port.open = true;
  // The UART's DTR and RTS start as the device has them, not dropped.
  port.modem_lines = line.ModemControlAtOpen() & (UART_MCR_DTR | UART_MCR_RTS);
  machine->uarts[static_cast<size_t>(index)].Write(UART_MCR, port.modem_lines);
  CheckApplied(index);
  return index;
}

// RBR of COM1, as the receive handler reads it: the bytes of the reply.
bool IsCom1Receiver(int index, uint16_t port) {
  return index == 0 && OffsetOf(port) == UART_RX && !machine->uarts[0].Dlab();
}

// The main flow reads the receive side (RBR, IIR): what the line holds reaches the UART
// first. LSR is the transmitter's poll too, which needs nothing of the line.
bool ReceiverRead(int index, uint16_t port) {
  if (index < 0 || machine->in_interrupt) return false;
  const uint16_t offset = OffsetOf(port);
  return offset == UART_IIR ||
         (offset == UART_RX && !machine->uarts[static_cast<size_t>(index)].Dlab());
}

// The accesses of a program that sends: a poll of LSR and a write of THR. Anything else lets
// the held bytes go first.
bool TransmitterAccess(int index, uint16_t port, bool write) {
  if (index < 0) return false;
  const uint16_t offset = OffsetOf(port);
  if (!write) return offset == UART_LSR;
  return offset == UART_TX && !machine->uarts[static_cast<size_t>(index)].Dlab();
}

std::string FailureOf(WriteResult result, std::string&& error, const char* bound) {
  switch (result) {
    case WriteResult::kDone:
      return {};
    case WriteResult::kTimedOut:
      return std::string("cannot send: the device ") + bound + " in " +
             std::to_string(kWriteBoundMs / 1000) + " s (its output is held)";
    case WriteResult::kStopped:
      return "interrupted";
    case WriteResult::kFailed:
      break;
  }
  return std::move(error);
}

}  // namespace

Machine::Machine(Host& the_host) : hw::PcBoard(false), host(the_host) {
  for (size_t i = 0; i < ports.size(); ++i) {
    Line& line = host.LineAt(static_cast<int>(i));
    Port& port = ports[i];
    hw::UartHooks& hooks = uarts[i].hooks;
    // The first failure is the one reported; the run ends on it.
    const auto note = [&port](bool applied, const std::string& error) {
      if (!applied && port.failure.empty()) port.failure = error;
    };
    hooks.transmit = [this, i](const hw::TxChar& c) { Hold(i, c.byte); };
    hooks.format_changed = [&port](const hw::LineFormat& format) {
      if (port.open) port.format = format;
    };
    hooks.break_changed = [&port, &line, note](bool on) {
      std::string error;
      if (port.open) note(line.ApplyBreak(on, error), error);
    };
    hooks.modem_control_changed = [&port](uint8_t mcr) {
      if (port.open) port.modem_control = static_cast<uint8_t>(mcr & (UART_MCR_DTR | UART_MCR_RTS));
    };
  }
}

void Machine::Hold(size_t index, uint8_t byte) {
  Port& port = ports[index];
  if (!port.open) return;
  port.held.at(port.held_count++) = byte;
  if (port.held_count == port.held.size()) SendHeld(index);
}

void Machine::Settle(size_t index) {
  Port& port = ports[index];
  Line& line = host.LineAt(static_cast<int>(index));
  std::string error;
  bool format_applied = false;
  if (port.format && port.failure.empty()) {
    format_applied = line.ApplyFormat(*port.format, error);
    if (!format_applied) port.failure = error;
  }
  port.format.reset();
  const uint8_t lines = port.modem_control.value_or(port.modem_lines);
  port.modem_control.reset();
  if ((lines != port.modem_lines || format_applied) && port.failure.empty()) {
    if (line.ApplyModemLines((lines & UART_MCR_DTR) != 0, (lines & UART_MCR_RTS) != 0, error))
      port.modem_lines = lines;
    else
      port.failure = error;
  }
  SendHeld(index);
}

void Machine::SendHeld(size_t index) {
  Port& port = ports[index];
  if (port.held_count == 0) return;
  if (port.format || port.modem_control) return Settle(index);
  const size_t count = port.held_count;
  port.held_count = 0;
  if (!port.failure.empty()) return;
  std::string error;
  const WriteResult result =
      host.LineAt(static_cast<int>(index)).Write(port.held.data(), count, error);
  port.failure = FailureOf(result, std::move(error), "took no byte");
  port.sent = true;
}

void Machine::Drain(size_t index) {
  Port& port = ports[index];
  if (!port.sent || !port.failure.empty()) return;
  port.sent = false;
  std::string error;
  const WriteResult result = host.LineAt(static_cast<int>(index)).Drain(error);
  port.failure = FailureOf(result, std::move(error), "did not send what it took");
}

void MachineStartup(Host& host) {
  host.InstallStops();
  machine.emplace(host);
}

}  // namespace hosted_pc

using namespace hosted_pc;

uint8_t PortIn(uint16_t port) {
  EnterMainFlow();
  const int index = ClaimUart(port);
  if (index < 0)
    SettleLines();
  else if (!TransmitterAccess(index, port, false))
    SendHeldBytes();
  if (ReceiverRead(index, port)) {
    machine->Gather(static_cast<size_t>(index));
    machine->ReceiveArrivals();
  }
  const uint8_t value = machine->bus.In(port);
  if (machine->in_interrupt && IsCom1Receiver(index, port)) ReplyByte(value);
  // A read can end an interrupt request (RBR, IIR, LSR) and free the receiver for the next
  // byte.
  machine->ReceiveArrivals();
  return value;
}

void PortOut(uint16_t port, uint8_t value) {
  EnterMainFlow();
  const int index = ClaimUart(port);
  if (index < 0)
    SettleLines();
  else if (!TransmitterAccess(index, port, true))
    SendHeldBytes();
  machine->bus.Out(port, value);
  CheckApplied(index);
  machine->ReceiveArrivals();
}

void PortOutWord(uint16_t port, uint16_t value) {
  PortOut(port, static_cast<uint8_t>(value & 0xFF));
  PortOut(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}

void DisableInterrupts() {
  EnterMainFlow();
  SettleLines();
  machine->interrupt_flag = false;
}

void EnableInterrupts() {
  EnterMainFlow();
  SettleLines();
  machine->interrupt_flag = true;
  machine->ReceiveArrivals();
}

IntVector GetIntVector(uint8_t vector) {
  EnterMainFlow();
  SettleLines();
  return machine->vectors[vector];
}

void SetIntVector(uint8_t vector, IntVector handler) {
  EnterMainFlow();
  SettleLines();
  machine->vectors[vector] = handler;
  machine->ReceiveArrivals();
}

IntVector ReceiveHandlerVector() {
  return hw::PcBoard::kReceiveEntry;
}

void Delay(uint16_t ms) {
  EnterMainFlow();
  SettleLines();
  // The wait begins once the request has left the device, as a UART's last bit would.
  for (size_t i = 0; i < machine->ports.size(); ++i) {
    machine->Drain(i);
    CheckApplied(static_cast<int>(i));
  }
  machine->Wait(ms);
  WaitOver();
}

void EndProcess(uint8_t status) {
  // Bytes still held go out before the line closes; a failure now changes nothing.
  for (size_t i = 0; i < machine->ports.size(); ++i) machine->Settle(i);
  for (size_t i = 0; i < machine->ports.size(); ++i) {
    machine->ports[i].open = false;
    machine->host.LineAt(static_cast<int>(i)).Close();
  }
  // With --check or --format, a complete run ends with the record and the reply's status.
  machine->host.Exit(RunEnd(status));
}

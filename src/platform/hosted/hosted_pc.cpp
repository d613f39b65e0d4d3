// Port I/O, the interrupt flag, the vector services and the delay of the hosted PC, and the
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
#include "platform/hosted/hosted_pc_internal.h"
#include "platform/hosted/reading.h"
#include "platform/hosted/run_end.h"

namespace hosted_pc {

namespace {

constexpr uint16_t kUartPortMask = 0xFFF8;  // a UART decodes eight ports from its base

std::optional<HostedPc> pc;

// The serial port whose UART decodes `port`; none for a port of no UART.
std::optional<size_t> UartAt(uint16_t port) {
  for (size_t i = 0; i < hw::kPcSerialPorts.size(); ++i)
    if (hw::kPcSerialPorts[i].base == (port & kUartPortMask)) return i;
  return std::nullopt;
}

uint16_t OffsetOf(uint16_t port) {
  return port & static_cast<uint16_t>(~kUartPortMask);
}

[[noreturn]] void DeviceFailed(size_t index, const std::string& reason) {
  std::fprintf(stderr, "dt510: COM%s (%s): %s\n", std::to_string(index + 1).c_str(),
               pc->host.LineAt(index).Name().c_str(), reason.c_str());
  EndProgram(ExitDeviceFailed);
}

// A setting the device refused, or bytes it did not take, end the run; a stop that came
// meanwhile (and cut a wait for the device short) ends it first.
void CheckApplied(size_t index) {
  std::string& failure = pc->ports[index].failure;
  if (failure.empty()) return;
  const std::string reason = std::move(failure);
  failure.clear();
  pc->host.EndOnPendingStop();
  DeviceFailed(index, reason);
}

// Before an access to a UART other than the sender's (an LSR poll, a THR write): what the
// transmitters hold goes to their lines, in one write each.
void SendHeldBytes() {
  for (size_t i = 0; i < pc->ports.size(); ++i) {
    pc->SendHeld(i);
    CheckApplied(i);
  }
}

// Before anything but an access to a UART: the lines take what their UARTs were given.
void SettleLines() {
  for (size_t i = 0; i < pc->ports.size(); ++i) {
    pc->Settle(i);
    CheckApplied(i);
  }
}

// The main flow's side of every platform call: a pending stop ends the run here. The
// handler's own calls are not the main flow's: the run ends once it has returned.
void EnterMainFlow() {
  if (!pc->in_interrupt) pc->host.EndOnPendingStop();
}

// The device is opened at the first access to its UART; a failure ends the run there, before
// anything has been sent. Returns the UART's index, or none for a port of no UART.
std::optional<size_t> ClaimUart(uint16_t port_address) {
  const std::optional<size_t> uart = UartAt(port_address);
  if (!uart) return uart;
  const size_t index = *uart;
  Port& port = pc->ports[index];
  if (port.claimed) return index;
  port.claimed = true;
  std::string error;
  Line& line = pc->host.LineAt(index);
  if (!line.Open(error)) DeviceFailed(index, error);
  port.open = true;
  // The UART's DTR and RTS start as the device has them, not dropped.
  port.modem_lines = line.ModemControlAtOpen() & (UART_MCR_DTR | UART_MCR_RTS);
  pc->uarts[index].Write(UART_MCR, port.modem_lines);
  CheckApplied(index);
  return index;
}

// RBR of COM1, as the receive handler reads it: the bytes of the reply.
bool IsCom1Receiver(std::optional<size_t> index, uint16_t port) {
  return index == size_t{0} && OffsetOf(port) == UART_RX && !pc->uarts[0].Dlab();
}

// The main flow reads the receive side (RBR, IIR): what the line holds reaches the UART
// first. LSR is the transmitter's poll too, which needs nothing of the line.
bool ReceiverRead(std::optional<size_t> index, uint16_t port) {
  if (!index || pc->in_interrupt) return false;
  const uint16_t offset = OffsetOf(port);
  return offset == UART_IIR || (offset == UART_RX && !pc->uarts[*index].Dlab());
}

// The accesses of a program that sends: a poll of LSR and a write of THR. Anything else lets
// the held bytes go first.
bool TransmitterAccess(std::optional<size_t> index, uint16_t port, bool write) {
  if (!index) return false;
  const uint16_t offset = OffsetOf(port);
  if (!write) return offset == UART_LSR;
  return offset == UART_TX && !pc->uarts[*index].Dlab();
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

HostedPc::HostedPc(Host& the_host) : hw::PcBoard(false), host(the_host) {
  for (size_t i = 0; i < ports.size(); ++i) {
    Line& line = host.LineAt(i);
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

void HostedPc::Hold(size_t index, uint8_t byte) {
  Port& port = ports[index];
  if (!port.open) return;
  port.held.at(port.held_count++) = byte;
  if (port.held_count == port.held.size()) SendHeld(index);
}

void HostedPc::Settle(size_t index) {
  Port& port = ports[index];
  Line& line = host.LineAt(index);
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

void HostedPc::SendHeld(size_t index) {
  Port& port = ports[index];
  if (port.held_count == 0) return;
  if (port.format || port.modem_control) return Settle(index);
  const size_t count = port.held_count;
  port.held_count = 0;
  if (!port.failure.empty()) return;
  std::string error;
  const WriteResult result = host.LineAt(index).Write(port.held.data(), count, error);
  port.failure = FailureOf(result, std::move(error), "took no byte");
  port.sent = true;
}

void HostedPc::Drain(size_t index) {
  Port& port = ports[index];
  if (!port.sent || !port.failure.empty()) return;
  port.sent = false;
  std::string error;
  const WriteResult result = host.LineAt(index).Drain(error);
  port.failure = FailureOf(result, std::move(error), "did not send what it took");
}

void PcStartup(Host& host) {
  host.InstallStops();
  pc.emplace(host);
}

}  // namespace hosted_pc

using namespace hosted_pc;

uint8_t PortIn(uint16_t port) {
  EnterMainFlow();
  const std::optional<size_t> index = ClaimUart(port);
  if (!index)
    SettleLines();
  else if (!TransmitterAccess(index, port, false))
    SendHeldBytes();
  if (ReceiverRead(index, port)) {
    pc->Gather(*index);
    pc->ReceiveArrivals();
  }
  const uint8_t value = pc->bus.In(port);
  if (pc->in_interrupt && IsCom1Receiver(index, port)) ReplyByte(value);
  // A read can end an interrupt request (RBR, IIR, LSR) and free the receiver for the next
  // byte.
  pc->ReceiveArrivals();
  return value;
}

void PortOut(uint16_t port, uint8_t value) {
  EnterMainFlow();
  const std::optional<size_t> index = ClaimUart(port);
  if (!index)
    SettleLines();
  else if (!TransmitterAccess(index, port, true))
    SendHeldBytes();
  pc->bus.Out(port, value);
  if (index) CheckApplied(*index);
  pc->ReceiveArrivals();
}

void PortOutWord(uint16_t port, uint16_t value) {
  PortOut(port, static_cast<uint8_t>(value & 0xFF));
  PortOut(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}

void DisableInterrupts() {
  EnterMainFlow();
  SettleLines();
  pc->interrupt_flag = false;
}

void EnableInterrupts() {
  EnterMainFlow();
  SettleLines();
  pc->interrupt_flag = true;
  pc->ReceiveArrivals();
}

IntVector GetIntVector(uint8_t vector) {
  EnterMainFlow();
  SettleLines();
  return pc->vectors[vector];
}

void SetIntVector(uint8_t vector, IntVector handler) {
  EnterMainFlow();
  SettleLines();
  pc->vectors[vector] = handler;
  pc->ReceiveArrivals();
}

IntVector ReceiveHandlerVector() {
  return hw::PcBoard::kReceiveEntry;
}

void Delay(uint16_t ms) {
  EnterMainFlow();
  SettleLines();
  // The wait begins once the request has left the device, as a UART's last bit would.
  for (size_t i = 0; i < pc->ports.size(); ++i) {
    pc->Drain(i);
    CheckApplied(i);
  }
  pc->Wait(ms);
  WaitOver();
}

void EndProcess(uint8_t status) {
  // Bytes still held go out before the line closes; a failure now changes nothing.
  for (size_t i = 0; i < pc->ports.size(); ++i) pc->Settle(i);
  for (size_t i = 0; i < pc->ports.size(); ++i) {
    pc->ports[i].open = false;
    pc->host.LineAt(i).Close();
  }
  // With --check or --format, a complete run ends with the record and the reply's status.
  pc->host.Exit(RunEnd(status));
}

// Port I/O, the interrupt flag, the vector services and the delay of the software PC, and the
// end of the process, for every hosted machine. One lock guards the board: the main flow and
// the reception threads take turns on it as one CPU and its interrupts would.
#include "platform/hosted/hosted_pc.h"

#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "core/seam.h"
#include "hw/pc_board.h"
#include "pc/serial_reg.h"
#include "platform/hosted/machine.h"
#include "platform/hosted/reading.h"

namespace hosted_pc {

namespace {

constexpr uint16_t kUartPortMask = 0xFFF8;  // a UART decodes eight ports from its base

std::optional<Machine> machine;
thread_local bool in_interrupt = false;

int UartAt(uint16_t port) {
  for (size_t i = 0; i < hw::kPcSerialPorts.size(); ++i)
    if (hw::kPcSerialPorts[i].base == (port & kUartPortMask)) return static_cast<int>(i);
  return -1;
}

[[noreturn]] void DeviceFailed(int index, const std::string& reason) {
  std::fprintf(stderr, "dt510: COM%d (%s): %s\n", index + 1,
               machine->host.line(index).Name().c_str(), reason.c_str());
  EndProgram(ExitDeviceFailed);
}

// A setting the device refused, or bytes it did not take, end the run; a stop that came
// meanwhile (and cut a wait for the device short) ends it first.
void CheckApplied(int index, std::unique_lock<std::mutex>& lock) {
  if (index < 0) return;
  std::string& failure = machine->ports[static_cast<size_t>(index)].failure;
  if (failure.empty()) return;
  const std::string reason = std::move(failure);
  failure.clear();
  lock.unlock();
  machine->host.end_on_pending_stop();
  DeviceFailed(index, reason);
}

// Before an access to a UART other than the sender's (an LSR poll, a THR write): what the
// transmitters hold goes to their lines, in one write each.
void SendHeldBytes(std::unique_lock<std::mutex>& lock) {
  for (size_t i = 0; i < machine->ports.size(); ++i) {
    machine->SendHeld(i);
    CheckApplied(static_cast<int>(i), lock);
  }
}

// Before anything but an access to a UART: the lines take what their UARTs were given.
void SettleLines(std::unique_lock<std::mutex>& lock) {
  for (size_t i = 0; i < machine->ports.size(); ++i) {
    machine->Settle(i);
    CheckApplied(static_cast<int>(i), lock);
  }
}

// The main flow's side of every platform call: a pending stop ends the run here, and nothing
// of the main flow runs while an interrupt handler does, as on one CPU.
std::unique_lock<std::mutex> EnterMainFlow() {
  if (!in_interrupt) machine->host.end_on_pending_stop();
  std::unique_lock<std::mutex> lock(machine->lock);
  if (!in_interrupt) machine->changed.wait(lock, [] { return !machine->in_handler; });
  return lock;
}

// The device is opened at the first access to its UART; a failure ends the run there, before
// anything has been sent. Returns the UART's index, or -1 for a port of no UART.
int ClaimUart(uint16_t port_address, std::unique_lock<std::mutex>& lock) {
  const int index = UartAt(port_address);
  if (index < 0) return index;
  Port& port = machine->ports[static_cast<size_t>(index)];
  if (port.claimed) return index;
  port.claimed = true;
  std::string error;
  Line& line = machine->host.line(index);
  if (!line.Open(error) || !machine->StartReception(index, error)) {
    lock.unlock();
    DeviceFailed(index, error);
  }
  port.open = true;
  // The UART's DTR and RTS start as the device has them, not dropped.
  port.modem_lines = line.ModemControlAtOpen() & (UART_MCR_DTR | UART_MCR_RTS);
  machine->uarts[static_cast<size_t>(index)].Write(UART_MCR, port.modem_lines);
  CheckApplied(index, lock);
  return index;
}

// RBR of COM1, as the receive handler reads it: the bytes of the reply.
bool IsCom1Receiver(int index, uint16_t port) {
  const uint16_t offset = port & static_cast<uint16_t>(~kUartPortMask);
  return index == 0 && offset == UART_RX && !machine->uarts[0].Dlab();
}

// The accesses of a program that sends: a poll of LSR and a write of THR. Anything else lets
// the held bytes go first.
bool TransmitterAccess(int index, uint16_t port, bool write) {
  if (index < 0) return false;
  const uint16_t offset = port & static_cast<uint16_t>(~kUartPortMask);
  if (!write) return offset == UART_LSR;
  return offset == UART_TX && !machine->uarts[static_cast<size_t>(index)].Dlab();
}

}  // namespace

Machine::Machine(const Host& the_host) : hw::PcBoard(false), host(the_host) {
  for (size_t i = 0; i < ports.size(); ++i) {
    Line& line = host.line(static_cast<int>(i));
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
    // Reading RBR frees the receiver: the reception thread may hand over the next byte.
    hooks.rbr_read = [this] { changed.notify_all(); };
  }
}

void Machine::Hold(size_t index, uint8_t byte) {
  Port& port = ports[index];
  if (!port.open) return;
  port.held[port.held_count++] = byte;
  if (port.held_count == port.held.size()) SendHeld(index);
}

void Machine::Settle(size_t index) {
  Port& port = ports[index];
  Line& line = host.line(static_cast<int>(index));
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
  switch (host.line(static_cast<int>(index)).Write(port.held.data(), count, error)) {
    case WriteResult::kDone:
      return;
    case WriteResult::kTimedOut:
      port.failure = "cannot send: the device took no byte in " +
                     std::to_string(kWriteBoundMs / 1000) + " s (its output is held)";
      return;
    case WriteResult::kStopped:
      port.failure = "interrupted";
      return;
    case WriteResult::kFailed:
      port.failure = error;
      return;
  }
}

void Machine::ServeInterrupts(int uart, std::unique_lock<std::mutex>& guard) {
  const auto receiver_full = [this, uart] {
    return !uarts[static_cast<size_t>(uart)].CanReceive();
  };
  for (;;) {
    changed.wait(guard,
                 [&] { return stopping || !receiver_full() || (InterruptDue() && !in_handler); });
    if (stopping || !receiver_full()) return;
    // Interrupt acknowledge: the CPU clears IF and enters the handler of the 8259's vector;
    // its IRET sets IF again. The program's handler runs as the main flow's code does,
    // without the lock; nothing of the main flow runs meanwhile.
    const uint8_t vector = Acknowledge();
    in_handler = true;
    if (ProgramOwns(vector)) {
      guard.unlock();
      in_interrupt = true;
      ComReceiveHandler();
      in_interrupt = false;
      guard.lock();
    } else {
      BiosInterrupt(vector);
    }
    in_handler = false;
    InterruptReturn();
    changed.notify_all();
  }
}

void MachineStartup(const Host& host) {
  machine.emplace(host);
}

}  // namespace hosted_pc

using namespace hosted_pc;

uint8_t PortIn(uint16_t port) {
  auto lock = EnterMainFlow();
  const int index = ClaimUart(port, lock);
  if (index < 0)
    SettleLines(lock);
  else if (!TransmitterAccess(index, port, false))
    SendHeldBytes(lock);
  const uint8_t value = machine->bus.In(port);
  if (in_interrupt && IsCom1Receiver(index, port)) ReplyByte(value);
  // A read can end an interrupt request (RBR, IIR, LSR): the reception thread looks again.
  machine->changed.notify_all();
  return value;
}

void PortOut(uint16_t port, uint8_t value) {
  auto lock = EnterMainFlow();
  const int index = ClaimUart(port, lock);
  if (index < 0)
    SettleLines(lock);
  else if (!TransmitterAccess(index, port, true))
    SendHeldBytes(lock);
  machine->bus.Out(port, value);
  CheckApplied(index, lock);
  machine->changed.notify_all();
}

void PortOutWord(uint16_t port, uint16_t value) {
  PortOut(port, static_cast<uint8_t>(value & 0xFF));
  PortOut(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}

void DisableInterrupts() {
  auto lock = EnterMainFlow();
  SettleLines(lock);
  machine->interrupt_flag = false;
}

void EnableInterrupts() {
  auto lock = EnterMainFlow();
  SettleLines(lock);
  machine->interrupt_flag = true;
  machine->changed.notify_all();
}

IntVector GetIntVector(uint8_t vector) {
  auto lock = EnterMainFlow();
  SettleLines(lock);
  return machine->vectors[vector];
}

void SetIntVector(uint8_t vector, IntVector handler) {
  auto lock = EnterMainFlow();
  SettleLines(lock);
  machine->vectors[vector] = handler;
  machine->changed.notify_all();
}

IntVector ReceiveHandlerVector() {
  return hw::PcBoard::kReceiveEntry;
}

void Delay(uint16_t ms) {
  {
    auto lock = EnterMainFlow();
    SettleLines(lock);
    machine->GatherWhileWaiting();
  }
  machine->host.sleep(ms);
  // A stop that cut the sleep short ends the run here, the port released.
  machine->host.end_on_pending_stop();
  machine->TakeWhatArrived();
  std::lock_guard<std::mutex> guard(machine->lock);
  WaitOver();
}

void EndProcess(uint8_t status) {
  {
    // Bytes still held go out before the line closes; a failure now changes nothing.
    std::lock_guard<std::mutex> guard(machine->lock);
    for (size_t i = 0; i < machine->ports.size(); ++i) machine->Settle(i);
  }
  machine->StopReception();
  for (size_t i = 0; i < machine->ports.size(); ++i) {
    machine->ports[i].open = false;
    machine->host.line(static_cast<int>(i)).Close();
  }
  // With --check or --format, a complete run ends with the record and the reply's status.
  machine->host.exit(ReadingEnd(status));
}

// Port I/O, the interrupt flag and the vector services of the software PC, and the end of the
// process, for every hosted machine.
#include "platform/hosted/hosted_pc.h"

#include <array>
#include <cstdio>
#include <optional>
#include <utility>

#include "core/seam.h"
#include "hw/pc_board.h"
#include "pc/serial_reg.h"

namespace hosted_pc {

namespace {

constexpr uint16_t kUartPortMask = 0xFFF8;  // a UART decodes eight ports from its base

std::mutex machine_lock;
std::condition_variable machine_changed;
thread_local bool in_interrupt = false;

struct Port {
  bool claimed = false;  // the device was opened, or its failure reported
  std::string refused;   // a setting the device did not take, from the latest access
};

// The board's UARTs are untimed: the host takes each character at once.
struct Machine : hw::PcBoard {
  explicit Machine(const Host& the_host) : hw::PcBoard(false), host(the_host) {
    for (size_t i = 0; i < ports.size(); ++i) {
      host.bind(static_cast<int>(i), uarts[i], ports[i].refused);
      // Reading RBR frees the receiver: the reception thread may hand over the next byte.
      uarts[i].hooks.rbr_read = [] { machine_changed.notify_all(); };
    }
  }

  Host host;
  std::array<Port, hw::kPcSerialPorts.size()> ports;
  bool in_handler = false;
};

std::optional<Machine> machine;

int UartAt(uint16_t port) {
  for (size_t i = 0; i < hw::kPcSerialPorts.size(); ++i)
    if (hw::kPcSerialPorts[i].base == (port & kUartPortMask)) return static_cast<int>(i);
  return -1;
}

[[noreturn]] void DeviceFailed(int index, const std::string& reason) {
  std::fprintf(stderr, "dt510: COM%d (%s): %s\n", index + 1,
               machine->host.device_name(index).c_str(), reason.c_str());
  EndProgram(ExitDeviceFailed);
}

// The main flow's side of every platform call: a pending stop ends the run here, and nothing
// of the main flow runs while an interrupt handler does, as on one CPU.
std::unique_lock<std::mutex> EnterMainFlow() {
  if (!in_interrupt) machine->host.end_on_pending_stop();
  std::unique_lock<std::mutex> lock(machine_lock);
  if (!in_interrupt) machine_changed.wait(lock, [] { return !machine->in_handler; });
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
  if (!machine->host.open(index, error)) {
    lock.unlock();
    DeviceFailed(index, error);
  }
  // The UART's DTR and RTS start as the device has them, not dropped.
  machine->uarts[static_cast<size_t>(index)].Write(UART_MCR,
                                                   machine->host.modem_control_at_open(index));
  return index;
}

// After a register access: a setting the device refused, or a character it did not take, ends
// the run; a stop that came meanwhile (and cut a wait for the device short) ends it first.
void CheckApplied(int index, std::unique_lock<std::mutex>& lock) {
  if (index < 0) return;
  std::string& refused = machine->ports[static_cast<size_t>(index)].refused;
  if (refused.empty()) return;
  const std::string reason = std::move(refused);
  refused.clear();
  lock.unlock();
  machine->host.end_on_pending_stop();
  DeviceFailed(index, reason);
}

}  // namespace

std::mutex& MachineLock() {
  return machine_lock;
}
std::condition_variable& MachineChanged() {
  return machine_changed;
}

bool ReceiverFull(int uart) {
  return !machine->uarts[static_cast<size_t>(uart)].CanReceive();
}

void LineReceived(int uart, uint8_t byte) {
  // The host checks no parity and marks no errors: every byte arrives clean.
  machine->uarts[static_cast<size_t>(uart)].Receive(byte, 0);
}

void ServeInterrupts(int uart, std::unique_lock<std::mutex>& lock, const bool& stop) {
  Machine& m = *machine;
  for (;;) {
    machine_changed.wait(
        lock, [&] { return stop || !ReceiverFull(uart) || (m.InterruptDue() && !m.in_handler); });
    if (stop || !ReceiverFull(uart)) return;
    // Interrupt acknowledge: the CPU clears IF and enters the handler of the 8259's vector;
    // its IRET sets IF again. The program's handler runs as the main flow's code does,
    // without the lock; nothing of the main flow runs meanwhile.
    const uint8_t vector = m.Acknowledge();
    m.in_handler = true;
    if (m.ProgramOwns(vector)) {
      lock.unlock();
      in_interrupt = true;
      ComReceiveHandler();
      in_interrupt = false;
      lock.lock();
    } else {
      m.BiosInterrupt(vector);
    }
    m.in_handler = false;
    m.InterruptReturn();
    machine_changed.notify_all();
  }
}

void MachineStartup(const Host& host) {
  std::lock_guard<std::mutex> guard(machine_lock);
  machine.emplace(host);
}

}  // namespace hosted_pc

using namespace hosted_pc;

uint8_t PortIn(uint16_t port) {
  auto lock = EnterMainFlow();
  ClaimUart(port, lock);
  const uint8_t value = machine->bus.In(port);
  // A read can end an interrupt request (RBR, IIR, LSR): the reception thread looks again.
  machine_changed.notify_all();
  return value;
}

void PortOut(uint16_t port, uint8_t value) {
  auto lock = EnterMainFlow();
  const int index = ClaimUart(port, lock);
  machine->bus.Out(port, value);
  CheckApplied(index, lock);
  machine_changed.notify_all();
}

void PortOutWord(uint16_t port, uint16_t value) {
  PortOut(port, static_cast<uint8_t>(value & 0xFF));
  PortOut(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}

void DisableInterrupts() {
  auto lock = EnterMainFlow();
  machine->interrupt_flag = false;
}

void EnableInterrupts() {
  auto lock = EnterMainFlow();
  machine->interrupt_flag = true;
  machine_changed.notify_all();
}

IntVector GetIntVector(uint8_t vector) {
  auto lock = EnterMainFlow();
  return machine->vectors[vector];
}

void SetIntVector(uint8_t vector, IntVector handler) {
  auto lock = EnterMainFlow();
  machine->vectors[vector] = handler;
  machine_changed.notify_all();
}

IntVector ReceiveHandlerVector() {
  return hw::PcBoard::kReceiveEntry;
}

void EndProcess(uint8_t status) {
  machine->host.exit(status);
}

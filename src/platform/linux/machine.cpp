// Port I/O, the interrupt flag and the vector services of the software PC: the 8250s and the
// 8259 of src/hw on the PC's I/O bus, with each UART's line bound to its host tty.
#include "platform/linux/machine.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "common/exit_status.h"
#include "comport/comport_internal.h"
#include "comport/pic_registers.h"
#include "comport/uart_registers.h"
#include "hw/bus.h"
#include "hw/clock.h"
#include "hw/pic_8259.h"
#include "hw/uart_8250.h"
#include "platform/linux/com_devices.h"
#include "platform/linux/host_tty.h"
#include "platform/linux/reception.h"
#include "platform/linux/signals.h"
#include "platform/linux/uart_tty.h"
#include "platform/platform.h"
#include "report/program_end.h"

namespace linux_pc {

namespace {

constexpr size_t UartCount = std::size(ComDevices);
constexpr uint16_t UartPortMask = 0xFFF8;  // a UART decodes eight ports from its base
constexpr size_t VectorCount = 256;
// IRQ lines of the PC's serial ports: COM1 and COM3 on IRQ 4, COM2 and COM4 on IRQ 3.
constexpr uint8_t UartIrq[UartCount] = {4, 3, 4, 3};
// The mask a DOS start-up leaves: timer, keyboard, cascade and floppy on, the rest masked.
constexpr uint8_t StartupImr = 0xB8;
// Real-mode addresses: the BIOS's handler for unexpected interrupts, and the platform's entry
// for ComReceiveHandler.
constexpr IntVector BiosSpuriousHandler = 0xF000FF53;
constexpr IntVector ReceiveEntry = 0x10000100;

std::mutex machine_lock;
std::condition_variable machine_changed;
thread_local bool in_interrupt = false;

struct Port {
  hw::Uart8250 uart;  // without a clock: the host takes each character at once
  HostTty tty;
  bool claimed = false;  // the tty was opened, or its failure reported
  std::string refused;   // a setting the tty did not take, from the latest access
};

struct Machine {
  Machine() : bus(bus_clock, pic) {
    for (size_t i = 0; i < UartCount; ++i) {
      Port& port = ports[i];
      bus.AttachUart(ComDevices[i].base, port.uart, UartIrq[i]);
      BindUartToTty(port.uart, port.tty, port.refused);
      // Reading RBR frees the receiver: the reception thread may hand over the next byte.
      port.uart.hooks.rbr_read = [] { machine_changed.notify_all(); };
    }
    pic.Write(PicMask - PicCommand, StartupImr);
    vectors.fill(BiosSpuriousHandler);
  }
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // The bus counts its cycles here; on a host nothing runs by that count.
  hw::Clock bus_clock;
  hw::Pic8259 pic;
  std::array<Port, UartCount> ports;
  hw::Bus bus;
  bool interrupt_flag = true;
  bool in_handler = false;
  std::array<IntVector, VectorCount> vectors{};
};

std::optional<Machine> machine;

int UartAt(uint16_t port) {
  for (size_t i = 0; i < UartCount; ++i)
    if (ComDevices[i].base == (port & UartPortMask)) return static_cast<int>(i);
  return -1;
}

[[noreturn]] void DeviceFailed(int index, const std::string& reason) {
  std::fprintf(stderr, "dt510: %s (%s): %s\n", ComDevices[index].name, ComDevices[index].path,
               reason.c_str());
  EndProgram(ExitDeviceFailed);
}

// The main flow's side of every platform call: a pending stop signal ends the run here, and
// nothing of the main flow runs while an interrupt handler does, as on one CPU.
std::unique_lock<std::mutex> EnterMainFlow() {
  if (!in_interrupt) EndOnPendingSignal();
  std::unique_lock<std::mutex> lock(machine_lock);
  if (!in_interrupt) machine_changed.wait(lock, [] { return !machine->in_handler; });
  return lock;
}

// The host tty is opened at the first access to its UART; a failure ends the run there,
// before anything has been sent. Returns the UART's index, or -1 for a port of no UART.
int ClaimUart(uint16_t port_address, std::unique_lock<std::mutex>& lock) {
  const int index = UartAt(port_address);
  if (index < 0) return index;
  Port& port = machine->ports[static_cast<size_t>(index)];
  if (port.claimed) return index;
  port.claimed = true;
  std::string error;
  if (!port.tty.Open(ComDevices[index].path, error) || !StartReception(index, port.tty, error)) {
    lock.unlock();
    DeviceFailed(index, error);
  }
  return index;
}

// After a register access: a setting the tty refused ends the run.
void CheckApplied(int index, std::unique_lock<std::mutex>& lock) {
  if (index < 0) return;
  std::string& refused = machine->ports[static_cast<size_t>(index)].refused;
  if (refused.empty()) return;
  const std::string reason = std::move(refused);
  refused.clear();
  lock.unlock();
  DeviceFailed(index, reason);
}

// The BIOS's handler for an interrupt nobody claimed: it masks the line and ends it.
void SpuriousInterrupt(uint8_t irq) {
  std::lock_guard<std::mutex> guard(machine_lock);
  hw::Pic8259& pic = machine->pic;
  pic.Write(PicMask - PicCommand, static_cast<uint8_t>(pic.imr() | (1u << irq)));
  pic.Write(0, PicEoi);
}

}  // namespace

std::mutex& MachineLock() {
  return machine_lock;
}
std::condition_variable& MachineChanged() {
  return machine_changed;
}

bool ReceiverFull(int uart) {
  return (machine->ports[static_cast<size_t>(uart)].uart.lsr() & LsrDataReady) != 0;
}

void LineReceived(int uart, uint8_t byte) {
  // The host checks no parity and marks no errors: every byte arrives clean.
  machine->ports[static_cast<size_t>(uart)].uart.Receive(byte, 0);
}

void ServeInterrupts(int uart, std::unique_lock<std::mutex>& lock, const bool& stop) {
  Machine& m = *machine;
  for (;;) {
    machine_changed.wait(lock, [&] {
      return stop || !ReceiverFull(uart) || (m.interrupt_flag && !m.in_handler && m.pic.Pending());
    });
    if (stop || !ReceiverFull(uart)) return;
    // Interrupt acknowledge: the request goes into service, the CPU clears IF and enters the
    // handler of the 8259's vector; its IRET sets IF again.
    const uint8_t vector = m.pic.Acknowledge();
    const IntVector handler = m.vectors[vector];
    m.interrupt_flag = false;
    m.in_handler = true;
    lock.unlock();
    in_interrupt = true;
    if (handler == ReceiveEntry) {
      ComReceiveHandler();
    } else {
      SpuriousInterrupt(static_cast<uint8_t>(vector - m.pic.vector_base()));
    }
    in_interrupt = false;
    lock.lock();
    m.in_handler = false;
    m.interrupt_flag = true;
    machine_changed.notify_all();
  }
}

void MachineStartup() {
  InstallSignals();
  std::lock_guard<std::mutex> guard(machine_lock);
  machine.emplace();
}

}  // namespace linux_pc

using namespace linux_pc;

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
  return ReceiveEntry;
}

void EndProcess(uint8_t status) {
  StopReception();
  for (Port& port : machine->ports) port.tty.Close();
  _exit(status);
}

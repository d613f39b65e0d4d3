// Port I/O, the interrupt flag and the vector services of the software PC, with each UART's
// line bound to its host tty.
#include "platform/linux/machine.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>

#include "common/exit_status.h"
#include "comport/comport_internal.h"
#include "comport/pic_registers.h"
#include "comport/uart_registers.h"
#include "platform/linux/com_devices.h"
#include "platform/linux/host_tty.h"
#include "platform/linux/reception.h"
#include "platform/linux/signals.h"
#include "platform/platform.h"
#include "report/program_end.h"

namespace linux_pc {

namespace {

constexpr int UartCount = 4;
constexpr uint16_t UartPortMask = 0xFFF8;  // a UART decodes eight ports from its base
constexpr int VectorCount = 256;
// IRQ lines of the PC's serial ports: COM1 and COM3 on IRQ 4, COM2 and COM4 on IRQ 3.
constexpr uint8_t UartIrq[UartCount] = {4, 3, 4, 3};
// The mask a DOS start-up leaves: timer, keyboard, cascade and floppy on, the rest masked.
constexpr uint8_t StartupImr = 0xB8;
// Real-mode addresses: the BIOS's handler for unexpected interrupts, and the platform's entry
// for ComReceiveHandler.
constexpr IntVector BiosSpuriousHandler = 0xF000FF53;
constexpr IntVector ReceiveEntry = 0x10000100;

struct Uart {
  HostTty tty;
  bool claimed = false;  // the tty was opened, or its failure reported
  uint8_t rbr = 0;
  bool data_ready = false;
  uint8_t ier = 0;
  uint8_t lcr = 0;
  uint8_t mcr = 0;
  uint8_t scr = 0;
  uint16_t divisor = 0;
};

struct Machine {
  std::array<Uart, UartCount> uarts;
  uint8_t imr = StartupImr;
  uint8_t isr = 0;
  bool interrupt_flag = true;
  bool in_handler = false;
  std::array<IntVector, VectorCount> vectors{};
};

Machine machine;
std::mutex machine_lock;
std::condition_variable machine_changed;
thread_local bool in_interrupt = false;

bool Dlab(const Uart& uart) {
  return (uart.lcr & LcrDlab) != 0;
}

// The UART's interrupt request reaches the 8259 only through OUT2, as on a PC.
uint8_t RequestedIrqs() {
  uint8_t irr = 0;
  for (int i = 0; i < UartCount; ++i) {
    const Uart& uart = machine.uarts[static_cast<size_t>(i)];
    if (uart.data_ready && (uart.ier & IerReceivedData) != 0 && (uart.mcr & McrOut2) != 0)
      irr = static_cast<uint8_t>(irr | (1u << UartIrq[i]));
  }
  return irr;
}

// The highest-priority request that is unmasked and not below one in service; -1 if none.
int PresentedIrq() {
  const uint8_t requests = static_cast<uint8_t>(RequestedIrqs() & ~machine.imr);
  for (int irq = 0; irq < 8; ++irq) {
    if ((machine.isr & (1u << irq)) != 0) return -1;
    if ((requests & (1u << irq)) != 0) return irq;
  }
  return -1;
}

int UartAt(uint16_t port) {
  for (int i = 0; i < UartCount; ++i)
    if (ComDevices[i].base == (port & UartPortMask)) return i;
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
  if (!in_interrupt) machine_changed.wait(lock, [] { return !machine.in_handler; });
  return lock;
}

// The host tty is opened at the first access to its UART; a failure ends the run there,
// before anything has been sent.
Uart& ClaimUart(int index, std::unique_lock<std::mutex>& lock) {
  Uart& uart = machine.uarts[static_cast<size_t>(index)];
  if (uart.claimed) return uart;
  uart.claimed = true;
  std::string error;
  if (!uart.tty.Open(ComDevices[index].path, error)) {
    lock.unlock();
    DeviceFailed(index, error);
  }
  StartReception(index, uart.tty);
  return uart;
}

void Check(bool applied, int index, const std::string& error, std::unique_lock<std::mutex>& lock) {
  if (applied) return;
  lock.unlock();
  DeviceFailed(index, error);
}

uint8_t UartRead(int index, Uart& uart, uint16_t offset) {
  switch (offset) {
    case UartRbr:
      if (Dlab(uart)) return static_cast<uint8_t>(uart.divisor & 0xFF);
      uart.data_ready = false;
      return uart.rbr;
    case UartIer:
      return Dlab(uart) ? static_cast<uint8_t>(uart.divisor >> 8) : uart.ier;
    case UartIir:
      return (uart.data_ready && (uart.ier & IerReceivedData) != 0) ? IirReceivedData
                                                                    : IirNoInterrupt;
    case UartLcr:
      return uart.lcr;
    case UartMcr:
      return uart.mcr;
    // The host takes each byte at once, so the transmitter is always empty.
    case UartLsr:
      return static_cast<uint8_t>((uart.data_ready ? LsrDataReady : 0) | LsrThre | LsrTemt);
    case UartMsr:
      return 0;
    default:
      (void)index;
      return uart.scr;
  }
}

void UartWrite(int index, Uart& uart, uint16_t offset, uint8_t value,
               std::unique_lock<std::mutex>& lock) {
  std::string error;
  switch (offset) {
    case UartThr:
      if (Dlab(uart)) {
        uart.divisor = static_cast<uint16_t>((uart.divisor & 0xFF00) | value);
        Check(uart.tty.ApplyDivisor(uart.divisor, error), index, error, lock);
      } else {
        uart.tty.Write(value);
      }
      break;
    case UartIer:
      if (Dlab(uart)) {
        uart.divisor = static_cast<uint16_t>((uart.divisor & 0x00FF) | (value << 8));
        Check(uart.tty.ApplyDivisor(uart.divisor, error), index, error, lock);
      } else {
        uart.ier = static_cast<uint8_t>(value & 0x0F);
      }
      break;
    case UartLcr:
      uart.lcr = value;
      Check(uart.tty.ApplyLineControl(value, error), index, error, lock);
      break;
    case UartMcr:
      uart.mcr = static_cast<uint8_t>(value & 0x1F);
      Check(uart.tty.ApplyModemControl(value, error), index, error, lock);
      break;
    case UartScr:
      uart.scr = value;
      break;
    default:
      break;  // FCR: this UART has no FIFO
  }
}

void PicWrite(uint16_t port, uint8_t value) {
  if (port == PicMask) {
    machine.imr = value;
  } else if (value == PicEoi) {
    // Non-specific EOI: the highest-priority interrupt in service ends.
    for (int irq = 0; irq < 8; ++irq) {
      if ((machine.isr & (1u << irq)) != 0) {
        machine.isr = static_cast<uint8_t>(machine.isr & ~(1u << irq));
        break;
      }
    }
  }
}

// The BIOS's handler for an interrupt nobody claimed: it masks the line and ends it.
void SpuriousInterrupt(int irq) {
  std::lock_guard<std::mutex> guard(machine_lock);
  machine.imr = static_cast<uint8_t>(machine.imr | (1u << irq));
  PicWrite(PicCommand, PicEoi);
}

}  // namespace

std::mutex& MachineLock() {
  return machine_lock;
}
std::condition_variable& MachineChanged() {
  return machine_changed;
}

bool ReceiverFull(int uart) {
  return machine.uarts[static_cast<size_t>(uart)].data_ready;
}

void LineReceived(int uart, uint8_t byte) {
  Uart& target = machine.uarts[static_cast<size_t>(uart)];
  target.rbr = byte;
  target.data_ready = true;
}

void ServeInterrupts(int uart, std::unique_lock<std::mutex>& lock, const bool& stop) {
  for (;;) {
    machine_changed.wait(lock, [&] {
      return stop || !ReceiverFull(uart) ||
             (machine.interrupt_flag && !machine.in_handler && PresentedIrq() >= 0);
    });
    if (stop || !ReceiverFull(uart)) return;
    // Interrupt acknowledge: the request goes into service, the CPU clears IF and enters the
    // handler of vector IRQ + 8; its IRET sets IF again.
    const int irq = PresentedIrq();
    machine.isr = static_cast<uint8_t>(machine.isr | (1u << irq));
    const IntVector handler = machine.vectors[static_cast<size_t>(irq + PicVectorBase)];
    machine.interrupt_flag = false;
    machine.in_handler = true;
    lock.unlock();
    in_interrupt = true;
    if (handler == ReceiveEntry) {
      ComReceiveHandler();
    } else {
      SpuriousInterrupt(irq);
    }
    in_interrupt = false;
    lock.lock();
    machine.in_handler = false;
    machine.interrupt_flag = true;
    machine_changed.notify_all();
  }
}

void MachineStartup() {
  InstallSignals();
  std::lock_guard<std::mutex> guard(machine_lock);
  for (Uart& uart : machine.uarts) {
    uart.claimed = false;
    uart.data_ready = false;
    uart.rbr = uart.ier = uart.lcr = uart.mcr = uart.scr = 0;
    uart.divisor = 0;
  }
  machine.imr = StartupImr;
  machine.isr = 0;
  machine.interrupt_flag = true;
  machine.in_handler = false;
  machine.vectors.fill(BiosSpuriousHandler);
}

}  // namespace linux_pc

using namespace linux_pc;

uint8_t PortIn(uint16_t port) {
  auto lock = EnterMainFlow();
  if (port == PicCommand) return RequestedIrqs();
  if (port == PicMask) return machine.imr;
  const int index = UartAt(port);
  if (index < 0) return 0xFF;  // nothing decodes this port
  Uart& uart = ClaimUart(index, lock);
  const uint8_t value = UartRead(index, uart, static_cast<uint16_t>(port - ComDevices[index].base));
  machine_changed.notify_all();
  return value;
}

void PortOut(uint16_t port, uint8_t value) {
  auto lock = EnterMainFlow();
  if (port == PicCommand || port == PicMask) {
    PicWrite(port, value);
  } else if (const int index = UartAt(port); index >= 0) {
    Uart& uart = ClaimUart(index, lock);
    UartWrite(index, uart, static_cast<uint16_t>(port - ComDevices[index].base), value, lock);
  }
  machine_changed.notify_all();
}

void PortOutWord(uint16_t port, uint16_t value) {
  PortOut(port, static_cast<uint8_t>(value & 0xFF));
  PortOut(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}

void DisableInterrupts() {
  auto lock = EnterMainFlow();
  machine.interrupt_flag = false;
}

void EnableInterrupts() {
  auto lock = EnterMainFlow();
  machine.interrupt_flag = true;
  machine_changed.notify_all();
}

IntVector GetIntVector(uint8_t vector) {
  auto lock = EnterMainFlow();
  return machine.vectors[vector];
}

void SetIntVector(uint8_t vector, IntVector handler) {
  auto lock = EnterMainFlow();
  machine.vectors[vector] = handler;
  machine_changed.notify_all();
}

IntVector ReceiveHandlerVector() {
  return ReceiveEntry;
}

void EndProcess(uint8_t status) {
  StopReception();
  for (Uart& uart : machine.uarts) uart.tty.Close();
  _exit(status);
}

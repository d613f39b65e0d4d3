#include "hw/bus.h"

#include "pc/pic_reg.h"

namespace hw {

namespace {

constexpr uint16_t kPicPortMask = 0xFFFE;

}  // namespace

Bus::Bus(Clock& clock, Pic8259& pic) : clock_(clock), pic_(pic) {}

void Bus::AttachUart(uint16_t base, Uart8250& uart, uint8_t irq) {
  Slot& slot = uarts_.at(uart_count_++);
  slot = {base, &uart, irq, false};
  decode_.at(base >> 3) = static_cast<uint8_t>(uart_count_);
  uart.hooks.irq_changed = [this, &slot](bool level) {
    slot.level = level;
    IrqChanged(slot.irq);
  };
}

// UARTs that share an IRQ drive it together.
void Bus::IrqChanged(uint8_t irq) {
  bool level = false;
  for (size_t i = 0; i < uart_count_; ++i)
    level = level || (uarts_[i].irq == irq && uarts_[i].level);
  pic_.SetLine(irq, level);
}

void Bus::Record(bool write, uint16_t port, uint8_t value, const char* reg) {
  trace.accesses.push_back({write, port, value, reg, clock_.now_us});
}

uint8_t Bus::InDevice(uint16_t port) {
  Catch();
  repeat_.uart = nullptr;
  uint8_t value = kOpenBus;
  const char* reg = "";
  if ((port & kPicPortMask) == PIC_MASTER_CMD) {
    value = pic_.Read(static_cast<uint8_t>(port - PIC_MASTER_CMD));
    reg = port == PIC_MASTER_CMD ? "PIC_CMD" : "PIC_IMR";
  } else if (Slot* slot = Decode(port)) {
    const auto offset = static_cast<uint8_t>(port - slot->base);
    Uart8250& uart = *slot->uart;
    reg = UartRegisterName(offset, uart.Dlab(), false);
    const uint32_t before = uart.changes();
    value = uart.Read(offset);
    if (uart.changes() == before) repeat_ = {&uart, port, value, before, reg, kNever};
  }
  if (trace.enabled) Record(false, port, value, reg);
  clock_.now_us += kBusCycleUs;
  repeat_.end_us = clock_.now_us;
  return value;
}

void Bus::Out(uint16_t port, uint8_t value) {
  Catch();
  repeat_.uart = nullptr;
  const char* reg = "";
  if ((port & kPicPortMask) == PIC_MASTER_CMD) {
    pic_.Write(static_cast<uint8_t>(port - PIC_MASTER_CMD), value);
    reg = port == PIC_MASTER_CMD ? "PIC_CMD" : "PIC_IMR";
  } else if (Slot* slot = Decode(port)) {
    const auto offset = static_cast<uint8_t>(port - slot->base);
    if (trace.enabled) reg = UartRegisterName(offset, slot->uart->Dlab(), true);
    slot->uart->Write(offset, value);
    due_us = clock_.now_us;
  }
  if (trace.enabled) Record(true, port, value, reg);
  clock_.now_us += kBusCycleUs;
}

void Bus::OutWord(uint16_t port, uint16_t value) {
  Out(port, static_cast<uint8_t>(value & 0xFFu));
  Out(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}

}  // namespace hw

/*
 * Attaches UARTs to the bus and passes their interrupt outputs on to the 8259, merged into one
 * level per IRQ.
 */
#include "hw/bus.h"

namespace hw {

Bus::Bus(Pic8259& pic) : pic_(pic) {}

void Bus::AttachUart(uint16_t base, Uart8250& uart, uint8_t irq) {
  Slot& slot = uarts_.at(uart_count_++);
  slot = {base, &uart, irq, false};
  // The count has already moved on, so it equals the slot index + 1; base 3F8h fills entry 7Fh.
  decode_.at(base >> 3) = static_cast<uint8_t>(uart_count_);
  uart.hooks.irq_changed = [this, &slot](bool level) {
    slot.level = level;
    IrqChanged(slot.irq);
  };
}

void Bus::IrqChanged(uint8_t irq) {
  // The line falls only when no UART on this IRQ still holds it high.
  bool level = false;
  for (size_t i = 0; i < uart_count_; ++i)
    level = level || (uarts_[i].irq == irq && uarts_[i].level);
  pic_.SetLine(irq, level);
}

void Bus::OutWord(uint16_t port, uint16_t value) {
  Out(port, static_cast<uint8_t>(value & 0xFFu));
  Out(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}

}  // namespace hw

// The PC's I/O bus as the serial hardware sees it: four 8250s at their COM bases, the master
// 8259 at 20h and 21h; a port that nothing decodes reads FFh. Each UART's interrupt output
// drives its IRQ line, and UARTs that share an IRQ drive it together.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "hw/pic_8259.h"
#include "hw/uart_8250.h"
#include "pc/pic_reg.h"

namespace hw {

constexpr uint8_t kOpenBus = 0xFF;

// What a port reaches: a UART register by its offset from the UART's base, the 8259, or
// nothing.
struct BusTarget {
  Uart8250* uart = nullptr;
  uint8_t offset = 0;  // from the UART's base, or from 20h
  bool pic = false;
};

class Bus {
 public:
  explicit Bus(Pic8259& pic);
  Bus(const Bus&) = delete;
  Bus& operator=(const Bus&) = delete;

  // Decodes the eight ports from `base` to `uart`, whose interrupt drives `irq`.
  void AttachUart(uint16_t base, Uart8250& uart, uint8_t irq);

  BusTarget Decode(uint16_t port) const {
    if ((port & kPicPortMask) == PIC_MASTER_CMD)
      return {nullptr, static_cast<uint8_t>(port - PIC_MASTER_CMD), true};
    if (port >= 0x400) return {};
    const uint8_t index = decode_[port >> 3];
    if (index == 0) return {};
    const Slot& slot = uarts_[index - 1u];
    return {slot.uart, static_cast<uint8_t>(port - slot.base), false};
  }
  uint8_t In(uint16_t port) { return In(Decode(port)); }
  uint8_t In(const BusTarget& target) {
    if (target.pic) return pic_.Read(target.offset);
    if (target.uart != nullptr) return target.uart->Read(target.offset);
    return kOpenBus;
  }
  void Out(uint16_t port, uint8_t value) { Out(Decode(port), value); }
  void Out(const BusTarget& target, uint8_t value) {
    if (target.pic) {
      pic_.Write(target.offset, value);
    } else if (target.uart != nullptr) {
      target.uart->Write(target.offset, value);
    }
  }
  // The low byte reaches `port`, the high byte `port + 1`: two bus cycles.
  void OutWord(uint16_t port, uint16_t value);

 private:
  struct Slot {
    uint16_t base;
    Uart8250* uart;
    uint8_t irq;
    bool level;
  };
  // A UART decodes eight ports from its base: one entry per eight ports below 400h.
  static constexpr size_t kDecodeBlocks = 0x400 >> 3;
  // The 8259 decodes 20h and 21h.
  static constexpr uint16_t kPicPortMask = 0xFFFE;

  void IrqChanged(uint8_t irq);

  Pic8259& pic_;
  std::array<Slot, 4> uarts_{};
  size_t uart_count_ = 0;
  std::array<uint8_t, kDecodeBlocks> decode_{};  // slot index + 1, or 0
};

}  // namespace hw

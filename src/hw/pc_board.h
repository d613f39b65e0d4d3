// The board: the PC's devices as the simulated PC and the hosted PC share them, the master
// 8259, four 8250s where a PC has its serial ports, the I/O bus, the CPU's interrupt flag, the
// real-mode vector table and interrupt acknowledge. The simulated PC adds a virtual clock and
// the far end of COM1's line; the hosted PC binds each UART to a line of its host.
#pragma once

#include <array>
#include <cstdint>

#include "hw/bus.h"
#include "hw/clock.h"
#include "hw/pic_8259.h"
#include "hw/uart_8250.h"

namespace hw {

// A real-mode far address: segment in the high 16 bits, offset in the low 16 bits.
using FarAddress = uint32_t;

struct SerialPort {
  uint16_t base;
  uint8_t irq;
};

// The serial ports as a PC wires them: COM1 and COM3 on IRQ 4, COM2 and COM4 on IRQ 3.
inline constexpr std::array<SerialPort, 4> kPcSerialPorts = {{
    {0x03F8, 4},
    {0x02F8, 3},
    {0x03E8, 4},
    {0x02E8, 3},
}};
constexpr size_t kCom1 = 0;

// What the BIOS and DOS leave behind when a program starts.
struct BoardSetup {
  // Timer, keyboard, cascade and floppy unmasked, the rest masked.
  uint8_t imr = 0xB8;
  // Every serial port at 2400 bit/s, 8N1, modem lines off.
  uint8_t lcr = 0x03;
  uint16_t divisor = 48;
  uint8_t mcr = 0x00;
};

class PcBoard {
 public:
  // The address at which the program's receive interrupt entry lies, on the simulated and the
  // hosted PC.
  static constexpr FarAddress kReceiveEntry = 0x1000'0120;
  // Every vector starts with a handler of its own in the BIOS segment F000h.
  static constexpr FarAddress BiosVector(uint8_t vector) { return 0xF000'E000u + vector; }

  // `timed`: the UARTs take a character's time on the line by the clock; untimed, a host's
  // line behind the UART takes each character at once.
  explicit PcBoard(bool timed, const BoardSetup& setup = {});
  PcBoard(const PcBoard&) = delete;
  PcBoard& operator=(const PcBoard&) = delete;

  Clock clock;
  Pic8259 pic;
  std::array<Uart8250, kPcSerialPorts.size()> uarts;
  Bus bus;

  // The CPU.
  bool interrupt_flag = true;
  std::array<FarAddress, 256> vectors;
  uint32_t interrupts_taken = 0;

  // The CPU would take an interrupt now.
  bool InterruptDue() const { return interrupt_flag && pic.Pending(); }
  // Interrupt acknowledge: the 8259's highest request goes into service and the CPU clears
  // IF; returns the vector whose handler runs next.
  uint8_t Acknowledge();
  // Whether the vector leads to the program's receive entry.
  bool ProgramOwns(uint8_t vector) const { return vectors[vector] == kReceiveEntry; }
  // The BIOS's own handler of a hardware interrupt that no program claimed, as an AT BIOS
  // has it: the IRQ is masked so that it cannot come again, and ended.
  void BiosInterrupt(uint8_t vector);
  // The handler's IRET: IF set again.
  void InterruptReturn() { interrupt_flag = true; }

  // Takes each interrupt that is due: the program's receive entry runs `receive_handler`,
  // every other vector the BIOS's handler. `after_each` runs after each return.
  template <class Handler, class After>
  void TakeInterrupts(Handler&& receive_handler, After&& after_each) {
    while (InterruptDue()) {
      const uint8_t vector = Acknowledge();
      if (ProgramOwns(vector)) {
        receive_handler();
      } else {
        BiosInterrupt(vector);
      }
      InterruptReturn();
      after_each();
    }
  }
};

}  // namespace hw

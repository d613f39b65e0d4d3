/*
 * Builds the machine's hardware and plays the CPU's part when an interrupt is taken. The
 * constructor attaches each UART to the bus and programs it through its registers, as start-up
 * software would. Later, Acknowledge() turns the controller's request into a vector, and
 * BiosInterrupt() disposes of one that no program owns.
 */
#include "hw/pc_board.h"

#include "pc/pic_reg.h"
#include "pc/serial_reg.h"

namespace hw {

PcBoard::PcBoard(bool timed, const BoardSetup& setup)
    : uarts{Uart8250(timed ? &clock : nullptr), Uart8250(timed ? &clock : nullptr),
            Uart8250(timed ? &clock : nullptr), Uart8250(timed ? &clock : nullptr)},
      bus(pic) {
  for (size_t i = 0; i < uarts.size(); ++i) {
    bus.AttachUart(kPcSerialPorts[i].base, uarts[i], kPcSerialPorts[i].irq);
    Uart8250& uart = uarts[i];
    // The latch must be open for the two divisor bytes: 48 goes in as 30h, then 00h.
    uart.Write(UART_LCR, static_cast<uint8_t>(setup.lcr | UART_LCR_DLAB));
    uart.Write(UART_DLL, static_cast<uint8_t>(setup.divisor & 0xFFu));
    uart.Write(UART_DLM, static_cast<uint8_t>(setup.divisor >> 8));
    uart.Write(UART_LCR, setup.lcr);
    uart.Write(UART_MCR, setup.mcr);
  }
  pic.Write(PIC_MASTER_IMR - PIC_MASTER_CMD, setup.imr);
  for (size_t v = 0; v < vectors.size(); ++v) vectors[v] = BiosVector(static_cast<uint8_t>(v));
}

uint8_t PcBoard::Acknowledge() {
  const uint8_t vector = pic.Acknowledge();
  interrupt_flag = false;
  ++interrupts_taken;
  return vector;
}

void PcBoard::BiosInterrupt(uint8_t vector) {
  const int irq = vector - pic.vector_base();
  if (irq < 0 || irq >= 8) return;
  const auto bit = static_cast<uint8_t>(1u << irq);
  // Nothing in service: the 8259's spurious IRQ 7, which needs no end of interrupt.
  if ((pic.isr() & bit) == 0) return;
  // Mask first: after the EOI, an IRQ that was latched again could otherwise be presented at once.
  pic.Write(PIC_MASTER_IMR - PIC_MASTER_CMD, static_cast<uint8_t>(pic.imr() | bit));
  pic.Write(PIC_MASTER_CMD - PIC_MASTER_CMD, PIC_EOI);
}

}  // namespace hw

#include "core/comport/comport.h"

#include "core/comport/comport_internal.h"
#include "pc/pic_reg.h"
#include "pc/serial_reg.h"

// The driver's own port table. Indexes 0 and 1 are COM1 and COM2 as a PC has them; index 2
// pairs 02E8h with IRQ 4 and index 3 pairs 03E8h with IRQ 3, the other way round from a PC's
// COM3 (03E8h, IRQ 4) and COM4 (02E8h, IRQ 3). The program opens only index 0.
const uint16_t ComPortBase[ComPortCount] = {0x03F8, 0x02F8, 0x02E8, 0x03E8};
const uint8_t ComPortIrq[ComPortCount] = {4, 3, 4, 3};
const uint8_t IrqMask[IrqCount] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80};

uint16_t ComBase;
uint8_t ComIrq;
bool ComIsOpen;
IntVector SavedIrqVector;

void ComSetLine(uint8_t line_control) {
  // Reading RBR, MSR, LSR and IIR clears whatever the UART had pending from before.
  (void)PortIn(static_cast<uint16_t>(ComBase + UART_RX));
  PortOut(static_cast<uint16_t>(ComBase + UART_LCR),
          static_cast<uint8_t>(line_control & ~UART_LCR_DLAB));
  const uint8_t mcr = PortIn(static_cast<uint16_t>(ComBase + UART_MCR));
  PortOut(static_cast<uint16_t>(ComBase + UART_MCR),
          static_cast<uint8_t>((mcr & UART_MCR_DTR) | UART_MCR_RTS | UART_MCR_OUT2));
  (void)PortIn(static_cast<uint16_t>(ComBase + UART_RX));
  (void)PortIn(static_cast<uint16_t>(ComBase + UART_MSR));
  (void)PortIn(static_cast<uint16_t>(ComBase + UART_LSR));
  (void)PortIn(static_cast<uint16_t>(ComBase + UART_IIR));
}

void ComSetDivisor(uint16_t divisor) {
  const uint8_t lcr =
      static_cast<uint8_t>(PortIn(static_cast<uint16_t>(ComBase + UART_LCR)) | UART_LCR_DLAB);
  PortOut(static_cast<uint16_t>(ComBase + UART_LCR), lcr);
  PortOutWord(static_cast<uint16_t>(ComBase + UART_DLL), divisor);
  PortOut(static_cast<uint16_t>(ComBase + UART_LCR), static_cast<uint8_t>(lcr & ~UART_LCR_DLAB));
}

// Only IRQs 0 to 7 of the master 8259 are served; another number changes no mask.
void IrqEnable(uint8_t irq) {
  if (irq >= IrqCount) return;
  PortOut(PIC_MASTER_IMR, static_cast<uint8_t>(PortIn(PIC_MASTER_IMR) & ~IrqMask[irq]));
}

void IrqDisable(uint8_t irq) {
  if (irq >= IrqCount) return;
  PortOut(PIC_MASTER_IMR, static_cast<uint8_t>(PortIn(PIC_MASTER_IMR) | IrqMask[irq]));
}

void ComHookIrq() {
  SetIntVector(static_cast<uint8_t>(ComIrq + PIC_MASTER_VECTOR_BASE), ReceiveHandlerVector());
  IrqEnable(ComIrq);
}

void ComUnhookIrq() {
  IrqDisable(ComIrq);
  SetIntVector(static_cast<uint8_t>(ComIrq + PIC_MASTER_VECTOR_BASE), SavedIrqVector);
}

void ComOpen(uint8_t line_control, uint16_t port_index, uint16_t divisor) {
  // An index beyond the tables names no port: nothing is touched, and the port stays closed.
  if (port_index >= ComPortCount) return;
  ComBase = ComPortBase[port_index];
  ComIrq = ComPortIrq[port_index];
  SavedIrqVector = GetIntVector(static_cast<uint8_t>(ComIrq + PIC_MASTER_VECTOR_BASE));
  // No interrupt may come while offset 0 is the divisor latch or while the vector changes.
  DisableInterrupts();
  ComSetLine(line_control);
  ComSetDivisor(divisor);
  PortOut(static_cast<uint16_t>(ComBase + UART_IER), UART_IER_RDI);
  ComHookIrq();
  ComIsOpen = true;
  EnableInterrupts();
}

void ComClose() {
  // Only an open port is closed: after an open that named no port, ComBase and ComIrq still
  // hold the start-up zeros or an earlier port's, and none of it is touched.
  if (!ComIsOpen) return;
  // UART first, then the mask, then the vector: a request already on its way still finds the
  // handler.
  PortOut(static_cast<uint16_t>(ComBase + UART_IER), 0x00);
  ComUnhookIrq();
  ComIsOpen = false;
}

void ComRelease() {
  ComClose();
}

void ComSendByte(uint8_t byte) {
  while ((PortIn(static_cast<uint16_t>(ComBase + UART_LSR)) & UART_LSR_THRE) == 0) {
  }
  PortOut(static_cast<uint16_t>(ComBase + UART_TX), byte);
}

void ComSendString(const Text& text) {
  for (uint16_t i = 0; i < text.length; ++i) ComSendByte(static_cast<uint8_t>(text.chars[i]));
}

void ComStartup() {
  ComBase = 0;
  ComIrq = 0;
  ComIsOpen = false;
  SavedIrqVector = 0;
  RxHead.store(0);
  RxTail.store(0);
  RxGotByte = 0;
  // The slots keep what they hold: a slot is read only after the handler has written it.
}

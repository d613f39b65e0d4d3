#include "comport/comport.h"

#include "comport/comport_internal.h"
#include "comport/pic_registers.h"
#include "comport/uart_registers.h"

// COM1 to COM4 as the PC BIOS numbers them; COM3 and COM4 share IRQs with COM1 and COM2.
const uint16_t ComPortBase[ComPortCount] = {0x03F8, 0x02F8, 0x02E8, 0x03E8};
const uint8_t ComPortIrq[ComPortCount] = {4, 3, 4, 3};
const uint8_t IrqMask[8] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80};

uint16_t ComBase;
uint8_t ComIrq;
bool ComIsOpen;
IntVector SavedIrqVector;

void ComSetLine(uint8_t line_control) {
  // Reading RBR, MSR, LSR and IIR clears whatever the UART had pending from before.
  (void)PortIn(static_cast<uint16_t>(ComBase + UartRbr));
  PortOut(static_cast<uint16_t>(ComBase + UartLcr), static_cast<uint8_t>(line_control & ~LcrDlab));
  const uint8_t mcr = PortIn(static_cast<uint16_t>(ComBase + UartMcr));
  PortOut(static_cast<uint16_t>(ComBase + UartMcr),
          static_cast<uint8_t>((mcr & McrDtr) | McrRts | McrOut2));
  (void)PortIn(static_cast<uint16_t>(ComBase + UartRbr));
  (void)PortIn(static_cast<uint16_t>(ComBase + UartMsr));
  (void)PortIn(static_cast<uint16_t>(ComBase + UartLsr));
  (void)PortIn(static_cast<uint16_t>(ComBase + UartIir));
}

void ComSetDivisor(uint16_t divisor) {
  const uint8_t lcr =
      static_cast<uint8_t>(PortIn(static_cast<uint16_t>(ComBase + UartLcr)) | LcrDlab);
  PortOut(static_cast<uint16_t>(ComBase + UartLcr), lcr);
  PortOutWord(static_cast<uint16_t>(ComBase + UartDll), divisor);
  PortOut(static_cast<uint16_t>(ComBase + UartLcr), static_cast<uint8_t>(lcr & ~LcrDlab));
}

void IrqEnable(uint8_t irq) {
  PortOut(PicMask, static_cast<uint8_t>(PortIn(PicMask) & ~IrqMask[irq & 7u]));
}

void IrqDisable(uint8_t irq) {
  PortOut(PicMask, static_cast<uint8_t>(PortIn(PicMask) | IrqMask[irq & 7u]));
}

void ComHookIrq() {
  SetIntVector(static_cast<uint8_t>(ComIrq + PicVectorBase), ReceiveHandlerVector());
  IrqEnable(ComIrq);
}

void ComUnhookIrq() {
  IrqDisable(ComIrq);
  SetIntVector(static_cast<uint8_t>(ComIrq + PicVectorBase), SavedIrqVector);
}

void ComOpen(uint8_t line_control, uint16_t port_index, uint16_t divisor) {
  // Out-of-range indexes are a caller's error; they select COM1 rather than read past the tables.
  if (port_index >= ComPortCount) port_index = 0;
  ComBase = ComPortBase[port_index];
  ComIrq = ComPortIrq[port_index];
  SavedIrqVector = GetIntVector(static_cast<uint8_t>(ComIrq + PicVectorBase));
  // No interrupt may come while offset 0 is the divisor latch or while the vector changes.
  DisableInterrupts();
  ComSetLine(line_control);
  ComSetDivisor(divisor);
  PortOut(static_cast<uint16_t>(ComBase + UartIer), IerReceivedData);
  ComHookIrq();
  ComIsOpen = true;
  EnableInterrupts();
}

void ComClose() {
  // UART first, then the mask, then the vector: a request already on its way still finds the
  // handler.
  PortOut(static_cast<uint16_t>(ComBase + UartIer), 0x00);
  ComUnhookIrq();
  ComIsOpen = false;
}

void ComRelease() {
  if (ComIsOpen) ComClose();
}

void ComSendByte(uint8_t byte) {
  while ((PortIn(static_cast<uint16_t>(ComBase + UartLsr)) & LsrThre) == 0) {
  }
  PortOut(static_cast<uint16_t>(ComBase + UartThr), byte);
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
  for (uint16_t i = 0; i < RxBufferSize; ++i) RxBuffer[i].store(0, std::memory_order_relaxed);
}

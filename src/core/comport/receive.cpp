// Interrupt-driven reception into the ring, and taking a reply out of it.
#include "core/comport/comport.h"
#include "core/comport/comport_internal.h"
#include "pc/pic_reg.h"
#include "pc/serial_reg.h"

std::atomic<uint16_t> RxHead;
std::atomic<uint16_t> RxTail;
uint8_t RxGotByte;
std::atomic<uint8_t> RxBuffer[RxBufferSize];

// Entered through the platform's interrupt entry with interrupts disabled: one byte per
// interrupt. IIR and LSR are not read; a byte with a line error is stored like any other.
void ComReceiveHandler() {
  const uint8_t byte = PortIn(static_cast<uint16_t>(ComBase + UART_RX));
  const uint16_t head = RxHead.load(std::memory_order_relaxed);
  RxBuffer[head].store(byte, std::memory_order_relaxed);
  RxHead.store(static_cast<uint16_t>((head + 1) & RxIndexMask), std::memory_order_release);
  PortOut(PIC_MASTER_CMD, PIC_EOI);
}

uint8_t ComReadByte() {
  RxGotByte = 0;
  const uint16_t tail = RxTail.load(std::memory_order_relaxed);
  if (RxHead.load(std::memory_order_acquire) == tail) return 0;
  const uint8_t byte = RxBuffer[tail].load(std::memory_order_relaxed);
  RxTail.store(static_cast<uint16_t>((tail + 1) & RxIndexMask), std::memory_order_relaxed);
  RxGotByte = 1;
  return byte;
}

Text ComReceiveString() {
  Text reply;
  TextClear(reply);
  Delay(ComReceiveWaitMs);
  do {
    const uint8_t byte = ComReadByte();
    if (RxGotByte != 0) TextAppendChar(reply, static_cast<char>(byte));
  } while (RxHead.load(std::memory_order_acquire) != RxTail.load(std::memory_order_relaxed));
  return reply;
}

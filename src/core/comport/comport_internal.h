// The serial port driver's state and inner operations, for the driver and its tests.
#pragma once

#include <stdint.h>

#include <atomic>

#include "core/seam.h"

constexpr uint16_t ComPortCount = 4;
constexpr uint8_t IrqCount = 8;          // the master 8259's IRQ 0 to 7
constexpr uint16_t RxBufferSize = 8192;  // a power of two: an index wraps with a mask
constexpr uint16_t RxIndexMask = RxBufferSize - 1;
constexpr uint16_t ComReceiveWaitMs = 500;

extern const uint16_t ComPortBase[ComPortCount];
extern const uint8_t ComPortIrq[ComPortCount];
extern const uint8_t IrqMask[IrqCount];

extern uint16_t ComBase;
extern uint8_t ComIrq;
extern bool ComIsOpen;
extern IntVector SavedIrqVector;

// The receive ring. Only the handler writes RxHead and the slots; only the reader writes
// RxTail. A slot is written before the new head is published, so no lock is needed. The
// slots are atomic bytes too: a reader that falls a whole ring behind reads a slot that the
// handler is overwriting, which loses the old byte, as the ring allows, but must not be a race.
extern std::atomic<uint16_t> RxHead;
extern std::atomic<uint16_t> RxTail;
extern uint8_t RxGotByte;
extern std::atomic<uint8_t> RxBuffer[RxBufferSize];

uint8_t ComReadByte();
void ComSendByte(uint8_t byte);
void ComSetLine(uint8_t line_control);
void ComSetDivisor(uint16_t divisor);
void IrqEnable(uint8_t irq);
void IrqDisable(uint8_t irq);
void ComHookIrq();
void ComUnhookIrq();

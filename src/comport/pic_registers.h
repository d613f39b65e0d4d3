// The PC's master 8259 interrupt controller.
#pragma once

#include <stdint.h>

constexpr uint16_t PicCommand = 0x20;  // OCW2/OCW3 and ICW1 on write, IRR or ISR on read
constexpr uint16_t PicMask = 0x21;     // interrupt mask register: bit n set masks IRQ n
constexpr uint8_t PicEoi = 0x20;       // non-specific end of interrupt
constexpr uint8_t PicVectorBase = 8;   // IRQ n arrives on interrupt vector n + 8

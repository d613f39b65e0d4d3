// The PC's 8254 programmable interval timer, channel 0 (the BIOS clock tick on IRQ 0), named
// after Linux's <linux/i8253.h>.
#pragma once

#include <stdint.h>

constexpr uint16_t PIT_CH0 = 0x40;           // channel 0 count, low byte then high byte
constexpr uint16_t PIT_MODE = 0x43;          // mode / command register
constexpr uint32_t PIT_TICK_RATE = 1193182;  // 14.31818 MHz / 12

constexpr uint8_t PIT_LATCH_CH0 = 0x00;  // counter latch command for channel 0
// Read-back command: latch the status (not the count) of channel 0. 8254 only (AT and later).
constexpr uint8_t PIT_READBACK_STATUS_CH0 = 0xE2;
constexpr uint8_t PIT_STATUS_MODE_SHIFT = 1;    // status bits 1-3: counting mode
constexpr uint8_t PIT_STATUS_MODE_MASK = 0x03;  // modes 6 and 7 are 2 and 3 again
constexpr uint8_t PIT_MODE_SQUARE_WAVE = 3;     // mode 3: the count drops by 2 on every clock

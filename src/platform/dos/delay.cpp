// Busy waiting on the 8254's channel 0, which the BIOS runs with the full count of 65536 for its
// 18.2 Hz clock tick. The count is only read, never reprogrammed, so the PIT stays as the BIOS
// set it. One clock of 1193182 Hz is 0.838 us, so the wait is exact to far below a millisecond;
// the BIOS tick alone would be 55 ms coarse.
#include "core/seam.h"
#include "pc/pit_reg.h"

namespace {

// Latch and read the count in one go, so that no interrupt routine gets between the latch
// command and the two reads. The interrupt flag is restored, not forced on.
uint16_t ReadCount() {
  uint16_t count;
  asm volatile(
      "pushfl\n\t"
      "cli\n\t"
      "movb %[latch], %%al\n\t"
      "outb %%al, %[control]\n\t"
      "inb %[channel], %%al\n\t"
      "movb %%al, %%ah\n\t"
      "inb %[channel], %%al\n\t"
      "xchgb %%al, %%ah\n\t"
      "popfl"
      : "=&a"(count)
      : [latch] "i"(PIT_LATCH_CH0), [control] "i"(PIT_MODE), [channel] "i"(PIT_CH0)
      : "memory", "cc");
  return count;
}

// In mode 3 (square wave, the IBM BIOS's choice) the count runs down twice per period in steps
// of 2; in mode 2 (rate generator) once, in steps of 1.
uint16_t CountPerClock() {
  PortOut(PIT_MODE, PIT_READBACK_STATUS_CH0);
  const uint8_t status = PortIn(PIT_CH0);
  const uint8_t mode = (status >> PIT_STATUS_MODE_SHIFT) & PIT_STATUS_MODE_MASK;
  return mode == PIT_MODE_SQUARE_WAVE ? 2 : 1;
}

// ms * 1193182 / 1000 without a 64-bit product: ms * 1193 + ms * 182 / 1000, exact.
uint32_t ClocksFor(uint16_t ms) {
  const uint32_t whole = ms * (PIT_TICK_RATE / 1000u);
  return whole + ms * (PIT_TICK_RATE % 1000u) / 1000u;
}

}  // namespace

// The count wraps every 27.5 ms (mode 3) or 55 ms (mode 2); it is read every few microseconds,
// so the difference of two reads modulo 65536 is the exact elapsed count.
void Delay(uint16_t ms) {
  const uint16_t per_clock = CountPerClock();
  uint32_t remaining = ClocksFor(ms);
  uint16_t last = ReadCount();
  while (remaining != 0) {
    const uint16_t now = ReadCount();
    const uint16_t clocks = static_cast<uint16_t>(static_cast<uint16_t>(last - now) / per_clock);
    if (clocks >= remaining) break;
    remaining -= clocks;
    last = static_cast<uint16_t>(last - clocks * per_clock);
  }
}

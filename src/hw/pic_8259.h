// The PC's master 8259 interrupt controller, as the BIOS leaves it: edge-triggered, fully
// nested (IRQ 0 highest), vectors from 08h, non-specific EOI.
#pragma once

#include <cstdint>

#include "pc/pic_reg.h"

namespace hw {

class Pic8259 {
 public:
  uint8_t Read(uint8_t offset);  // 0: IRR or ISR as OCW3 chose, 1: IMR
  void Write(uint8_t offset, uint8_t value);

  // An interrupt request input. IRR latches a rising edge; a request that goes away before
  // it is acknowledged is dropped.
  void SetLine(uint8_t irq, bool level);
  // The INT output: an unmasked request above everything in service.
  bool Pending() const { return pending_; }
  // The CPU's acknowledge: the request moves from IRR to ISR; returns the vector.
  uint8_t Acknowledge();

  uint8_t irr() const { return irr_; }
  uint8_t isr() const { return isr_; }
  uint8_t imr() const { return imr_; }
  uint8_t vector_base() const { return vector_base_; }

 private:
  int PresentedIrq() const;
  void Update() { pending_ = PresentedIrq() >= 0; }
  void EndOfInterrupt(int irq);

  uint8_t lines_ = 0;
  uint8_t irr_ = 0;
  uint8_t isr_ = 0;
  uint8_t imr_ = 0;
  uint8_t vector_base_ = PIC_MASTER_VECTOR_BASE;
  bool read_isr_ = false;
  bool pending_ = false;
  // Initialisation: after ICW1 the mask port takes ICW2, ICW3 (cascade) and ICW4 (if asked).
  uint8_t icw_next_ = 0;
  bool icw3_ = false;
  bool icw4_ = false;
};

}  // namespace hw

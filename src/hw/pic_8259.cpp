#include "hw/pic_8259.h"

#include <bit>

#include "pc/pic_reg.h"

namespace hw {

namespace {

constexpr uint8_t kSpuriousIrq = 7;

}  // namespace

int Pic8259::PresentedIrq() const {
  const uint8_t requests = static_cast<uint8_t>(irr_ & ~imr_);
  // IRQ 0 has the highest priority: the lowest bit set decides, and an IRQ in service at
  // that priority or above holds back every request.
  const unsigned either = isr_ | requests;
  if (either == 0) return -1;
  const int irq = std::countr_zero(either);
  return ((isr_ >> irq) & 1) != 0 ? -1 : irq;
}

uint8_t Pic8259::Read(uint8_t offset) {
  if ((offset & 1u) != 0) return imr_;
  return read_isr_ ? isr_ : irr_;
}

void Pic8259::Write(uint8_t offset, uint8_t value) {
  if ((offset & 1u) != 0) {
    if (icw_next_ == 2) {
      vector_base_ = static_cast<uint8_t>(value & PIC_ICW2_VECTOR);
      icw_next_ = icw3_ ? 3 : icw4_ ? 4 : 0;
    } else if (icw_next_ == 3) {
      icw_next_ = icw4_ ? 4 : 0;
    } else if (icw_next_ == 4) {
      icw_next_ = 0;
    } else {
      imr_ = value;
    }
  } else if ((value & PIC_ICW1) != 0) {
    // Initialisation clears the mask and everything in service; edge detection starts anew.
    imr_ = 0;
    isr_ = 0;
    irr_ = 0;
    read_isr_ = false;
    icw3_ = (value & PIC_ICW1_SINGLE) == 0;
    icw4_ = (value & PIC_ICW1_ICW4) != 0;
    icw_next_ = 2;
  } else if ((value & PIC_OCW3) != 0) {
    if ((value & PIC_OCW3_RR) != 0) read_isr_ = (value & PIC_OCW3_RIS) != 0;
  } else if ((value & PIC_OCW2_EOI) != 0) {
    int irq = -1;
    if ((value & PIC_OCW2_SL) != 0) {
      irq = value & PIC_OCW2_LEVEL;
    } else {
      if (isr_ != 0) irq = std::countr_zero(unsigned{isr_});
    }
    EndOfInterrupt(irq);
  }
  Update();
}

void Pic8259::EndOfInterrupt(int irq) {
  if (irq >= 0) isr_ = static_cast<uint8_t>(isr_ & ~(1u << irq));
}

void Pic8259::SetLine(uint8_t irq, bool level) {
  const auto bit = static_cast<uint8_t>(1u << (irq & 7u));
  const bool was = (lines_ & bit) != 0;
  if (level == was) return;
  if (level) {
    lines_ = static_cast<uint8_t>(lines_ | bit);
    irr_ = static_cast<uint8_t>(irr_ | bit);
  } else {
    lines_ = static_cast<uint8_t>(lines_ & ~bit);
    irr_ = static_cast<uint8_t>(irr_ & ~bit);
  }
  Update();
}

uint8_t Pic8259::Acknowledge() {
  const int irq = PresentedIrq();
  // Nothing left to present by the time of the acknowledge: the 8259 answers with IRQ 7.
  if (irq < 0) return static_cast<uint8_t>(vector_base_ + kSpuriousIrq);
  const auto bit = static_cast<uint8_t>(1u << irq);
  irr_ = static_cast<uint8_t>(irr_ & ~bit);
  isr_ = static_cast<uint8_t>(isr_ | bit);
  Update();
  return static_cast<uint8_t>(vector_base_ + irq);
}

}  // namespace hw

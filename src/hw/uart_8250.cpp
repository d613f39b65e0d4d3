/*
 * Models the UART as a set of registers whose side effects drive one interrupt output. Read() and
 * Write() act for the CPU, Receive() and SetModemInputs() for the line, and RunUntil() for passing
 * time. Each changes the status bits and then has Update() work out the interrupt level afresh. A
 * sent byte goes through StartChar() and CharDone(), and in loopback it comes back through
 * Receive(). With a clock, the owner has to call RunUntil() or the shift register never empties.
 */
#include "hw/uart_8250.h"

#include "pc/serial_reg.h"

namespace hw {

namespace {

constexpr uint8_t kLsrErrors = UART_LSR_OE | UART_LSR_PE | UART_LSR_FE | UART_LSR_BI;
constexpr uint8_t kLineErrors = UART_LSR_PE | UART_LSR_FE | UART_LSR_BI;
constexpr uint8_t kMsrDeltas = UART_MSR_DCTS | UART_MSR_DDSR | UART_MSR_TERI | UART_MSR_DDCD;
constexpr uint8_t kIerBits = 0x0F;
constexpr uint8_t kMcrBits = 0x1F;

}  // namespace

// The transmitter starts out empty, so software that polls for THRE can send its first byte at
// once.
Uart8250::Uart8250(const Clock* clock) : clock_(clock), lsr_(UART_LSR_THRE | UART_LSR_TEMT) {}

bool Uart8250::Dlab() const {
  return (lcr_ & UART_LCR_DLAB) != 0;
}

bool Uart8250::CanReceive() const {
  return (lsr_ & UART_LSR_DR) == 0;
}

// Highest first: line status, received data, THR empty, modem status.
uint8_t Uart8250::InterruptId() const {
  // Apart from thre_pending_, no cause is stored: each lasts as long as its LSR or MSR bits, so
  // reading RBR, LSR or MSR withdraws it.
  if ((ier_ & UART_IER_RLSI) != 0 && (lsr_ & kLsrErrors) != 0) return UART_IIR_RLSI;
  if ((ier_ & UART_IER_RDI) != 0 && (lsr_ & UART_LSR_DR) != 0) return UART_IIR_RDI;
  if ((ier_ & UART_IER_THRI) != 0 && thre_pending_) return UART_IIR_THRI;
  if ((ier_ & UART_IER_MSI) != 0 && (msr_ & kMsrDeltas) != 0) return UART_IIR_MSI;
  return UART_IIR_NO_INT;
}

// The interrupt output reaches the PC's IRQ line through OUT2; in loopback mode the OUT2 pin
// is held inactive.
void Uart8250::Update() {
  const bool level = InterruptId() != UART_IIR_NO_INT && (mcr_ & UART_MCR_OUT2) != 0 &&
                     (mcr_ & UART_MCR_LOOP) == 0;
  // The hook hears changes only. If a second cause arises while the first still stands, the level
  // stays high and an edge-triggered controller sees no new request.
  if (level == irq_level_) return;
  irq_level_ = level;
  if (hooks.irq_changed) hooks.irq_changed(level);
}

void Uart8250::StartChar(uint8_t byte, uint64_t start_us) {
  tsr_ = byte;
  // Kept with the character, so an MCR write during its time on the line does not change where it
  // ends up.
  tsr_loop_ = (mcr_ & UART_MCR_LOOP) != 0;
  lsr_ = static_cast<uint8_t>(lsr_ & ~UART_LSR_TEMT);
  if (!tsr_loop_ && hooks.transmit) hooks.transmit(TxChar{byte, Format(), start_us});
  // Without a clock tsr_busy_ is never set, so the holding register never fills and NextEventUs()
  // stays at kNever.
  if (clock_ == nullptr) {
    CharDone(byte);
    return;
  }
  tsr_busy_ = true;
  // At divisor 12 and 8N1 a character is 150000 units, or 1041.7 us, so it ends 1042 us after its
  // start.
  tsr_end_us_ = start_us + Format().CharUs();
}

void Uart8250::CharDone(uint8_t byte) {
  lsr_ = static_cast<uint8_t>(lsr_ | UART_LSR_TEMT);
  if (tsr_loop_) Receive(byte, 0);
}

void Uart8250::RunUntil(uint64_t t_us) {
  while (tsr_busy_ && tsr_end_us_ <= t_us) {
    tsr_busy_ = false;
    const uint64_t end = tsr_end_us_;
    CharDone(tsr_);
    if (thr_full_) {
      // The holding register moves to the shift register as soon as it is free.
      thr_full_ = false;
      lsr_ = static_cast<uint8_t>(lsr_ | UART_LSR_THRE);
      thre_pending_ = true;
      // Starts at the previous character's end, not at t_us, so queued characters stay back to
      // back however late this call comes. The loop then checks whether this one is over too.
      StartChar(thr_, end);
    }
  }
  Update();
}

uint8_t Uart8250::Read(uint8_t offset) {
  uint8_t value = 0;
  switch (offset & 7u) {
    case UART_RX:
      if (Dlab()) return static_cast<uint8_t>(divisor_ & 0xFFu);
      value = rbr_;
      lsr_ = static_cast<uint8_t>(lsr_ & ~UART_LSR_DR);
      // DR is already clear here, so a hook that passes in the next byte through Receive() causes
      // no overrun.
      if (hooks.rbr_read) hooks.rbr_read();
      break;
    case UART_IER:
      if (Dlab()) return static_cast<uint8_t>(divisor_ >> 8);
      return ier_;
    case UART_IIR:
      value = InterruptId();
      // Reading IIR while it reports THR empty clears that interrupt.
      if (value == UART_IIR_THRI) thre_pending_ = false;
      break;
    case UART_LCR:
      return lcr_;
    case UART_MCR:
      return mcr_;
    case UART_LSR:
      value = lsr_;
      // Without errors the read changes nothing, so a polling loop skips the interrupt update.
      if ((lsr_ & kLsrErrors) == 0) return value;
      lsr_ = static_cast<uint8_t>(lsr_ & ~kLsrErrors);
      break;
    case UART_MSR:
      value = msr_;
      msr_ = static_cast<uint8_t>(msr_ & ~kMsrDeltas);
      break;
    default:
      return scr_;
  }
  Update();
  return value;
}

void Uart8250::Write(uint8_t offset, uint8_t value) {
  switch (offset & 7u) {
    case UART_TX:
      if (Dlab()) {
        divisor_ = static_cast<uint16_t>((divisor_ & 0xFF00u) | value);
        return;
      }
      thre_pending_ = false;
      if (!tsr_busy_) {
        // Straight through to the free shift register: THR is empty again at once.
        thre_pending_ = true;
        StartChar(value, clock_ != nullptr ? clock_->now_us : 0);
      } else {
        // A write while THR is still full replaces the byte that waits there; software has to wait
        // for THRE first.
        thr_ = value;
        thr_full_ = true;
        lsr_ = static_cast<uint8_t>(lsr_ & ~UART_LSR_THRE);
      }
      break;
    case UART_IER: {
      if (Dlab()) {
        divisor_ =
            static_cast<uint16_t>((divisor_ & 0x00FFu) | (static_cast<unsigned>(value) << 8));
        return;
      }
      // Only bits that go from 0 to 1 count, so this must be worked out before ier_ changes.
      // Writing the same IER again does not request another THRE interrupt.
      const uint8_t enabled = static_cast<uint8_t>(value & ~ier_);
      ier_ = static_cast<uint8_t>(value & kIerBits);
      // Enabling the THRE interrupt while THR is empty requests it at once.
      if ((enabled & UART_IER_THRI) != 0 && (lsr_ & UART_LSR_THRE) != 0) thre_pending_ = true;
      break;
    }
    case UART_LCR: {
      const uint8_t old = lcr_;
      lcr_ = value;
      if (((old ^ value) & UART_LCR_SBC) != 0 && hooks.break_changed)
        hooks.break_changed((value & UART_LCR_SBC) != 0);
      // told_format_ starts out empty and so differs from every format: the first LCR write with
      // the latch closed is reported even if it sets what the registers already held.
      if (!Dlab() && hooks.format_changed && told_format_ != Format()) {
        told_format_ = Format();
        hooks.format_changed(*told_format_);
      }
      break;
    }
    case UART_MCR: {
      const uint8_t old = mcr_;
      mcr_ = static_cast<uint8_t>(value & kMcrBits);
      // Entering or leaving loopback switches the source of the modem lines, which can itself set
      // delta bits in MSR.
      SetLines(ModemLines());
      if (mcr_ != old && hooks.modem_control_changed) hooks.modem_control_changed(mcr_);
      break;
    }
    case UART_SCR:
      scr_ = value;
      return;
    default:  // IIR, LSR and MSR are not written
      return;
  }
  Update();
}

void Uart8250::Receive(uint8_t byte, uint8_t errors) {
  if ((lsr_ & UART_LSR_DR) != 0) lsr_ = static_cast<uint8_t>(lsr_ | UART_LSR_OE);
  rbr_ = byte;
  // Errors add up until LSR is read, so an earlier byte's error can still show beside a later
  // byte. The mask keeps callers from setting other LSR bits.
  lsr_ = static_cast<uint8_t>(lsr_ | UART_LSR_DR | (errors & kLineErrors));
  Update();
}

// In loopback mode the modem inputs follow the UART's own outputs: CTS from RTS, DSR from
// DTR, RI from OUT1, DCD from OUT2.
uint8_t Uart8250::ModemLines() const {
  if ((mcr_ & UART_MCR_LOOP) == 0) return modem_inputs_;
  uint8_t lines = 0;
  if ((mcr_ & UART_MCR_RTS) != 0) lines |= UART_MSR_CTS;
  if ((mcr_ & UART_MCR_DTR) != 0) lines |= UART_MSR_DSR;
  if ((mcr_ & UART_MCR_OUT1) != 0) lines |= UART_MSR_RI;
  if ((mcr_ & UART_MCR_OUT2) != 0) lines |= UART_MSR_DCD;
  return lines;
}

void Uart8250::SetLines(uint8_t lines) {
  const uint8_t old = msr_;
  uint8_t deltas = 0;
  if (((old ^ lines) & UART_MSR_CTS) != 0) deltas |= UART_MSR_DCTS;
  if (((old ^ lines) & UART_MSR_DSR) != 0) deltas |= UART_MSR_DDSR;
  if (((old ^ lines) & UART_MSR_DCD) != 0) deltas |= UART_MSR_DDCD;
  // RI alone is reported on one edge only, when it goes off; its going on changes the level bit
  // but sets no delta.
  if ((old & UART_MSR_RI) != 0 && (lines & UART_MSR_RI) == 0) deltas |= UART_MSR_TERI;
  // Levels are replaced but deltas kept until MSR is read: if CTS drops and returns in between,
  // its level looks unchanged while DCTS stays set.
  msr_ = static_cast<uint8_t>((lines & 0xF0u) | (old & kMsrDeltas) | deltas);
}

void Uart8250::SetModemInputs(uint8_t lines) {
  // Stored even in loopback, where MSR ignores it, so that the real inputs show again when
  // loopback ends.
  modem_inputs_ = static_cast<uint8_t>(lines & 0xF0u);
  SetLines(ModemLines());
  Update();
}

}  // namespace hw

#include "hw/uart_8250.h"

#include "comport/uart_registers.h"

namespace hw {

namespace {

constexpr uint8_t kLsrErrors = LsrOverrun | LsrParityError | LsrFramingError | LsrBreak;
constexpr uint8_t kLineErrors = LsrParityError | LsrFramingError | LsrBreak;
constexpr uint8_t kMsrDeltas = MsrDeltaCts | MsrDeltaDsr | MsrTrailingRi | MsrDeltaDcd;
constexpr uint8_t kIerBits = 0x0F;
constexpr uint8_t kMcrBits = 0x1F;

}  // namespace

Uart8250::Uart8250(const Clock* clock) : clock_(clock), lsr_(LsrThre | LsrTemt) {}

bool Uart8250::Dlab() const {
  return (lcr_ & LcrDlab) != 0;
}

// Highest first: line status, received data, THR empty, modem status.
uint8_t Uart8250::InterruptId() const {
  if ((ier_ & IerLineStatus) != 0 && (lsr_ & kLsrErrors) != 0) return IirLineStatus;
  if ((ier_ & IerReceivedData) != 0 && (lsr_ & LsrDataReady) != 0) return IirReceivedData;
  if ((ier_ & IerTransmitEmpty) != 0 && thre_pending_) return IirTransmitEmpty;
  if ((ier_ & IerModemStatus) != 0 && (msr_ & kMsrDeltas) != 0) return IirModemStatus;
  return IirNoInterrupt;
}

// The interrupt output reaches the PC's IRQ line through OUT2; in loopback mode the OUT2 pin
// is held inactive.
void Uart8250::Update() {
  ++changes_;
  const bool level =
      InterruptId() != IirNoInterrupt && (mcr_ & McrOut2) != 0 && (mcr_ & McrLoopback) == 0;
  if (level == irq_level_) return;
  irq_level_ = level;
  if (hooks.irq_changed) hooks.irq_changed(level);
}

void Uart8250::StartChar(uint8_t byte, uint64_t start_us) {
  tsr_ = byte;
  tsr_loop_ = (mcr_ & McrLoopback) != 0;
  lsr_ = static_cast<uint8_t>(lsr_ & ~LsrTemt);
  if (!tsr_loop_ && hooks.transmit) hooks.transmit(TxChar{byte, Format(), start_us});
  if (clock_ == nullptr) {
    CharDone(byte);
    return;
  }
  tsr_busy_ = true;
  tsr_end_us_ = start_us + Format().CharUs();
}

void Uart8250::CharDone(uint8_t byte) {
  lsr_ = static_cast<uint8_t>(lsr_ | LsrTemt);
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
      lsr_ = static_cast<uint8_t>(lsr_ | LsrThre);
      thre_pending_ = true;
      StartChar(thr_, end);
    }
  }
  Update();
}

uint8_t Uart8250::Read(uint8_t offset) {
  uint8_t value = 0;
  switch (offset & 7u) {
    case UartRbr:
      if (Dlab()) return static_cast<uint8_t>(divisor_ & 0xFFu);
      value = rbr_;
      lsr_ = static_cast<uint8_t>(lsr_ & ~LsrDataReady);
      if (hooks.rbr_read) hooks.rbr_read();
      break;
    case UartIer:
      if (Dlab()) return static_cast<uint8_t>(divisor_ >> 8);
      return ier_;
    case UartIir:
      value = InterruptId();
      // Reading IIR while it reports THR empty clears that interrupt.
      if (value == IirTransmitEmpty) thre_pending_ = false;
      break;
    case UartLcr:
      return lcr_;
    case UartMcr:
      return mcr_;
    case UartLsr:
      value = lsr_;
      if ((lsr_ & kLsrErrors) == 0) return value;
      lsr_ = static_cast<uint8_t>(lsr_ & ~kLsrErrors);
      break;
    case UartMsr:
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
    case UartThr:
      if (Dlab()) {
        divisor_ = static_cast<uint16_t>((divisor_ & 0xFF00u) | value);
        if (hooks.divisor_written) hooks.divisor_written(divisor_);
        return;
      }
      thre_pending_ = false;
      if (!tsr_busy_) {
        // Straight through to the free shift register: THR is empty again at once.
        thre_pending_ = true;
        StartChar(value, clock_ != nullptr ? clock_->now_us : 0);
      } else {
        thr_ = value;
        thr_full_ = true;
        lsr_ = static_cast<uint8_t>(lsr_ & ~LsrThre);
      }
      break;
    case UartIer: {
      if (Dlab()) {
        divisor_ =
            static_cast<uint16_t>((divisor_ & 0x00FFu) | (static_cast<unsigned>(value) << 8));
        if (hooks.divisor_written) hooks.divisor_written(divisor_);
        return;
      }
      const uint8_t enabled = static_cast<uint8_t>(value & ~ier_);
      ier_ = static_cast<uint8_t>(value & kIerBits);
      // Enabling the THRE interrupt while THR is empty requests it at once.
      if ((enabled & IerTransmitEmpty) != 0 && (lsr_ & LsrThre) != 0) thre_pending_ = true;
      break;
    }
    case UartLcr:
      lcr_ = value;
      if (hooks.lcr_written) hooks.lcr_written(value);
      break;
    case UartMcr: {
      mcr_ = static_cast<uint8_t>(value & kMcrBits);
      SetLines(ModemLines());
      if (hooks.mcr_written) hooks.mcr_written(mcr_);
      break;
    }
    case UartScr:
      scr_ = value;
      return;
    default:  // IIR, LSR and MSR are not written
      return;
  }
  Update();
}

void Uart8250::Receive(uint8_t byte, uint8_t errors) {
  if ((lsr_ & LsrDataReady) != 0) lsr_ = static_cast<uint8_t>(lsr_ | LsrOverrun);
  rbr_ = byte;
  lsr_ = static_cast<uint8_t>(lsr_ | LsrDataReady | (errors & kLineErrors));
  Update();
}

// In loopback mode the modem inputs follow the UART's own outputs: CTS from RTS, DSR from
// DTR, RI from OUT1, DCD from OUT2.
uint8_t Uart8250::ModemLines() const {
  if ((mcr_ & McrLoopback) == 0) return modem_inputs_;
  uint8_t lines = 0;
  if ((mcr_ & McrRts) != 0) lines |= MsrCts;
  if ((mcr_ & McrDtr) != 0) lines |= MsrDsr;
  if ((mcr_ & McrOut1) != 0) lines |= MsrRi;
  if ((mcr_ & McrOut2) != 0) lines |= MsrDcd;
  return lines;
}

void Uart8250::SetLines(uint8_t lines) {
  const uint8_t old = msr_;
  uint8_t deltas = 0;
  if (((old ^ lines) & MsrCts) != 0) deltas |= MsrDeltaCts;
  if (((old ^ lines) & MsrDsr) != 0) deltas |= MsrDeltaDsr;
  if (((old ^ lines) & MsrDcd) != 0) deltas |= MsrDeltaDcd;
  if ((old & MsrRi) != 0 && (lines & MsrRi) == 0) deltas |= MsrTrailingRi;
  msr_ = static_cast<uint8_t>((lines & 0xF0u) | (old & kMsrDeltas) | deltas);
}

void Uart8250::SetModemInputs(uint8_t lines) {
  modem_inputs_ = static_cast<uint8_t>(lines & 0xF0u);
  SetLines(ModemLines());
  Update();
}

}  // namespace hw

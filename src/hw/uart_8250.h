// The 8250 UART as its datasheet has it, without FIFOs: one receive buffer, one transmit
// holding register in front of the transmit shift register.
//
// The line side is open: every character the UART starts to send goes to `hooks.transmit`,
// and whatever receives from the line hands each character to Receive() when it arrives.
// With a clock, a character occupies the shift register for its time at the programmed
// format; without one (a host's line behind the UART) the transmitter is instantaneous.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "hw/clock.h"
#include "hw/line_format.h"

namespace hw {

struct TxChar {
  uint8_t byte;
  LineFormat format;
  uint64_t start_us;  // when its start bit begins
};

// What the UART's line side is told. A host's line behind the UART follows these.
struct UartHooks {
  std::function<void(const TxChar&)> transmit;  // not called in loopback mode
  // A new character format: when LCR is written with the divisor latch closed and the format
  // (with the divisor) differs from the one told last. Divisor latch bytes alone tell nothing,
  // so a line never sees a half-written divisor.
  std::function<void(const LineFormat&)> format_changed;
  // LCR's break bit changed.
  std::function<void(bool on)> break_changed;
  // An MCR write changed the register (DTR and RTS drive the modem lines).
  std::function<void(uint8_t mcr)> modem_control_changed;
  std::function<void()> rbr_read;
  // The interrupt output as the PC's IRQ line sees it: gated by OUT2.
  std::function<void(bool level)> irq_changed;
};

class Uart8250 {
 public:
  explicit Uart8250(const Clock* clock = nullptr);

  UartHooks hooks;

  // Register access by offset 0 to 7 from the base port.
  uint8_t Read(uint8_t offset);
  void Write(uint8_t offset, uint8_t value);

  // A character off the line, with UART_LSR_PE, UART_LSR_FE or UART_LSR_BI for its
  // errors. Arriving while DR is set, it overruns: OE, and it replaces the unread byte.
  void Receive(uint8_t byte, uint8_t errors);
  // The modem inputs as MSR's upper four bits have them (UART_MSR_CTS, UART_MSR_DSR, UART_MSR_RI,
  // UART_MSR_DCD).
  void SetModemInputs(uint8_t lines);

  // The transmitter's next change (shift register done), and carrying it out.
  uint64_t NextEventUs() const { return tsr_busy_ ? tsr_end_us_ : kNever; }
  void RunUntil(uint64_t t_us);

  LineFormat Format() const { return LineFormat::FromLcr(lcr_, divisor_); }
  bool Dlab() const;
  bool IrqLevel() const { return irq_level_; }
  // The receive buffer is free: a character handed over now overruns nothing.
  bool CanReceive() const;
  uint8_t lcr() const { return lcr_; }
  uint8_t mcr() const { return mcr_; }
  uint8_t ier() const { return ier_; }
  uint8_t lsr() const { return lsr_; }
  uint16_t divisor() const { return divisor_; }

 private:
  uint8_t InterruptId() const;
  void Update();
  void StartChar(uint8_t byte, uint64_t start_us);
  void CharDone(uint8_t byte);
  uint8_t ModemLines() const;
  void SetLines(uint8_t lines);

  const Clock* clock_;
  uint8_t rbr_ = 0;
  uint8_t thr_ = 0;
  uint8_t tsr_ = 0;
  uint8_t ier_ = 0;
  uint8_t lcr_ = 0;
  uint8_t mcr_ = 0;
  uint8_t lsr_;
  uint8_t msr_ = 0;
  uint8_t scr_ = 0;
  uint8_t modem_inputs_ = 0;
  uint16_t divisor_ = 0;
  std::optional<LineFormat> told_format_;  // the format format_changed told last
  bool thr_full_ = false;
  bool tsr_busy_ = false;
  bool tsr_loop_ = false;  // the character in the shift register goes back to the receiver
  uint64_t tsr_end_us_ = 0;
  bool thre_pending_ = false;  // the THRE interrupt, until IIR reports it or THR is written
  bool irq_level_ = false;
};

}  // namespace hw

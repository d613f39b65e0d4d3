// A host serial device standing behind one software UART: it takes the UART's line format,
// bit rate and modem lines, and carries the bytes.
#pragma once

#include <termios.h>

#include <cstdint>
#include <string>

#include "hw/line_format.h"

namespace linux_pc {

class HostTty {
 public:
  HostTty() = default;
  HostTty(const HostTty&) = delete;
  HostTty& operator=(const HostTty&) = delete;
  ~HostTty();

  // Opens, locks and empties the device and sets it to raw bytes. On failure false with the
  // reason in `error`, for a line that names the port and the path.
  bool Open(const std::string& path, std::string& error);
  void Close();
  int Fd() const { return fd_; }
  // DTR and RTS as the line had them when it was opened, as MCR bits: the UART starts from
  // them, so that a run keeps DTR as it was. A tty without modem lines (a pty) reads as 0.
  uint8_t ModemControlAtOpen() const { return modem_control_at_open_; }

  // The UART's word length, stop bits, parity and bit rate.
  bool ApplyFormat(const hw::LineFormat& format, std::string& error);
  bool ApplyBreak(bool on, std::string& error);
  // DTR and RTS as the modem control register has them.
  bool ApplyModemControl(uint8_t mcr, std::string& error);

  // One character onto the line; a device that has gone takes it silently.
  void Write(uint8_t byte);

 private:
  bool IsPseudoTerminal() const;
  bool ApplyFormatFlags(tcflag_t wanted, std::string& error);
  bool ApplySpeed(const hw::LineFormat& format, std::string& error);

  // No termios format has every bit set: nothing taken yet.
  static constexpr tcflag_t NoFormat = ~tcflag_t{0};

  int fd_ = -1;
  bool is_pty_ = false;
  bool break_on_ = false;
  tcflag_t format_ = NoFormat;  // the format flags the tty took or, as a pty, tolerated
  uint32_t divisor_ = 0;        // the divisor whose speed the tty runs at; 0: not set yet
  uint8_t modem_control_at_open_ = 0;
};

}  // namespace linux_pc

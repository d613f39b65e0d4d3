// A host tty as a serial line: raw bytes in the character format and bit rate of a
// hw::LineFormat, the modem lines and break. A pseudo-terminal takes no character size,
// parity or modem lines; it carries bytes all the same, so what it refuses is tolerated.
#pragma once

#include <termios.h>

#include <cstdint>
#include <string>

#include "hw/line_format.h"

namespace linux_io {

class TtyLine {
 public:
  TtyLine() = default;
  TtyLine(const TtyLine&) = delete;
  TtyLine& operator=(const TtyLine&) = delete;
  ~TtyLine();

  // Opens and locks the tty at `path`, sets it to raw bytes and empties it. On failure false
  // with the reason in `error` ("no such device", "in use by another program", ...); a tty
  // that another program holds with TIOCEXCL is in use, also to root.
  bool Open(const std::string& path, std::string& error);
  void Close();
  int Fd() const { return fd_; }
  // DTR and RTS as the line had them when it was set up.
  bool DtrAtOpen() const { return dtr_at_open_; }
  bool RtsAtOpen() const { return rts_at_open_; }

  // Word length, parity, stop bits and bit rate; a rate without a Bxxx constant goes through
  // BOTHER. Each setting is read back: one the driver did not take is a failure.
  bool SetFormat(const hw::LineFormat& format, std::string& error);
  bool SetBreak(bool on, std::string& error);
  bool SetModemLines(bool dtr, bool rts, std::string& error);

  enum class WriteEnd {
    kDone,
    kTimedOut,  // a byte was not taken within the bound: the device's output is held
    kWoken,     // `wake_fd` became readable first
    kFailed,    // the device failed the write; the reason is in `error`
  };
  // `count` bytes onto the line, in as few calls as the tty allows; each byte must be taken
  // within `bound_ms`. `wake_fd` (-1: none) breaks off a wait for room.
  WriteEnd Write(const uint8_t* bytes, size_t count, int wake_fd, int bound_ms, std::string& error);
  // Waits until the tty's output queue is empty and, where the driver tells, its transmitter
  // too, within `bound_ms`; `wake_fd` breaks it off. A tty that cannot tell its queue, or whose
  // far end is gone, counts as drained.
  WriteEnd Drain(int wake_fd, int bound_ms, std::string& error);

 private:
  bool SetUp(std::string& error);

  // No termios format has every bit set: nothing taken yet.
  static constexpr tcflag_t kNoFormat = ~tcflag_t{0};

  int fd_ = -1;
  bool is_pty_ = false;
  bool break_on_ = false;
  bool exclusive_ = false;       // this line set TIOCEXCL
  tcflag_t format_ = kNoFormat;  // the format flags the tty took or, as a pty, tolerated
  uint32_t divisor_ = 0;         // the divisor whose speed the tty runs at; 0: not set yet
  uint64_t char_us_ = 0;         // a character's time on the line in that format
  bool has_modem_lines_ = true;  // false once the tty refused them as a tty without any
  bool dtr_at_open_ = false;
  bool rts_at_open_ = false;
};

}  // namespace linux_io

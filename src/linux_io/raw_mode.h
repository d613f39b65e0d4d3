// A tty's raw set-up in the kernel's own termios: one read and one write of its settings.
// (glibc's tcsetattr reads them back once more after each write.) Kept apart because the
// kernel's termios header cannot be included together with <termios.h>.
#pragma once

namespace linux_io {

enum class RawModeEnd {
  kSet,
  kUnreadable,  // the settings could not be read; errno says why (ENOTTY: not a tty)
  kRefused,     // the tty refused them; errno says why
};

// Raw bytes as the line delivers them: no flow control, no parity checking, marking or
// stripping, no translation or echo, the receiver on, the modem lines not hung up on close,
// and a read that takes what has arrived.
RawModeEnd SetRawMode(int fd);

}  // namespace linux_io

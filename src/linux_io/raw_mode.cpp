/*
 * Reads the tty's settings, changes only the raw-mode bits and writes them back, so speed and stop
 * bits stay until TtyLine::SetFormat sets them.
 */
#include "linux_io/raw_mode.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace linux_io {

RawModeEnd SetRawMode(int fd) {
  termios tio{};
  if (ioctl(fd, TCGETS, &tio) != 0) return RawModeEnd::kUnreadable;
  tio.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | IGNPAR | PARMRK | INPCK | ISTRIP | INLCR |
                                        IGNCR | ICRNL | IXON | IXOFF | IXANY);
  tio.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  tio.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CRTSCTS | HUPCL);
  tio.c_cflag |= CS8 | CLOCAL | CREAD;
  // With a minimum of one byte, a read with nothing queued waits, or gives EAGAIN under
  // O_NONBLOCK, instead of returning 0 like an end of file.
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;
  return ioctl(fd, TCSETS, &tio) == 0 ? RawModeEnd::kSet : RawModeEnd::kRefused;
}

}  // namespace linux_io

#include "linux_io/custom_speed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace linux_io {

bool SetCustomSpeed(int fd, uint32_t format_mask, const LineSettings& wanted) {
  termios2 tio{};
  if (ioctl(fd, TCGETS2, &tio) != 0) return false;
  tio.c_cflag = (tio.c_cflag & ~format_mask) | wanted.format_flags;
  // The input rate follows the output rate (input bits 0), as cfsetspeed would have it.
  tio.c_cflag &= ~static_cast<tcflag_t>(CBAUD | CIBAUD);
  tio.c_cflag |= BOTHER;
  tio.c_ispeed = wanted.baud;
  tio.c_ospeed = wanted.baud;
  return ioctl(fd, TCSETS2, &tio) == 0;
}

uint32_t ReadCustomSpeed(int fd) {
  termios2 tio{};
  if (ioctl(fd, TCGETS2, &tio) != 0) return 0;
  return tio.c_ospeed;
}

}  // namespace linux_io

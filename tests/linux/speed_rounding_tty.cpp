// Stands in for the kernel's speed calls of a tty whose adapter cannot make 9600 bit/s from its
// clock: it runs the nearest rate it can, 9615 bit/s, and reads that back; every other speed
// it takes as asked. Linked into a dt510 for tests in place of the library's own.
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include "linux_io/tty_speed.h"

namespace linux_io {

namespace {

constexpr uint32_t kAsked = 9600;
constexpr uint32_t kMade = 9615;

uint32_t Made(uint32_t baud) {
  return baud == kAsked ? kMade : baud;
}

}  // namespace

bool ReadSettings(int fd, uint32_t format_mask, LineSettings& now) {
  termios2 tio{};
  if (ioctl(fd, TCGETS2, &tio) != 0) return false;
  now = {tio.c_cflag & format_mask, Made(tio.c_ospeed)};
  return true;
}

bool WriteSettings(int fd, uint32_t format_mask, const LineSettings& wanted, uint32_t code) {
  termios2 tio{};
  if (ioctl(fd, TCGETS2, &tio) != 0) return false;
  tio.c_cflag = (tio.c_cflag & ~format_mask) | wanted.format_flags;
  tio.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
  tio.c_cflag |= code != 0 ? code : BOTHER;
  tio.c_ispeed = wanted.baud;
  tio.c_ospeed = wanted.baud;
  return ioctl(fd, TCSETS2, &tio) == 0;
}

uint32_t ReadSpeed(int fd) {
  termios2 tio{};
  if (ioctl(fd, TCGETS2, &tio) != 0) return 0;
  return Made(tio.c_ospeed);
}

}  // namespace linux_io

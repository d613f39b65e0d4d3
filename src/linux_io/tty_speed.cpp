// In the kernel's own termios: one read and one write, where glibc's tcsetattr would read the
// settings once more after the write and the caller reads them back itself.
#include "linux_io/tty_speed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include "linux_io/custom_speed.h"
#include "linux_io/standard_speed.h"

namespace linux_io {

namespace {

// The output rate that `tio`, as the tty gave it, says the driver runs: a code of the table
// as its rate, any other (BOTHER, or a rate above the table's) as termios2 tells it.
uint32_t RateOf(int fd, const termios& tio) {
  const uint32_t rate = StandardRate(tio.c_cflag & CBAUD);
  return rate != 0 ? rate : ReadCustomSpeed(fd);
}

}  // namespace

bool ReadSettings(int fd, uint32_t format_mask, LineSettings& now) {
  termios tio{};
  if (ioctl(fd, TCGETS, &tio) != 0) return false;
  now = {tio.c_cflag & format_mask, RateOf(fd, tio)};
  return true;
}

bool WriteSettings(int fd, uint32_t format_mask, const LineSettings& wanted, uint32_t code) {
  if (code == 0) return SetCustomSpeed(fd, format_mask, wanted);
  termios tio{};
  if (ioctl(fd, TCGETS, &tio) != 0) return false;
  // The input rate follows the output rate (input bits 0), as cfsetspeed would have it.
  tio.c_cflag = (tio.c_cflag & ~static_cast<tcflag_t>(format_mask | CBAUD | CIBAUD)) |
                wanted.format_flags | code;
  return ioctl(fd, TCSETS, &tio) == 0;
}

uint32_t ReadSpeed(int fd) {
  termios tio{};
  if (ioctl(fd, TCGETS, &tio) != 0) return 0;
  return RateOf(fd, tio);
}

}  // namespace linux_io

// Stands in for the kernel's speed calls of a tty whose adapter cannot make 9600 bit/s from its
// clock: it runs the nearest rate it can, 9615 bit/s, and reads that back; every other speed
// it takes as asked. Linked into a dt510 for tests in place of the library's own; every rate
// goes through termios2, whose read-back gives the rate in bit/s for any code.
#include <termios.h>

#include "linux_io/custom_speed.h"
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
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) return false;
  now = {tio.c_cflag & format_mask, Made(ReadCustomSpeed(fd))};
  return true;
}

bool WriteSettings(int fd, uint32_t format_mask, const LineSettings& wanted, uint32_t) {
  return SetCustomSpeed(fd, format_mask, wanted);
}

uint32_t ReadSpeed(int fd) {
  return Made(ReadCustomSpeed(fd));
}

}  // namespace linux_io

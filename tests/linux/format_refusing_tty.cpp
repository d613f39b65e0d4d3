// Stands in for a serial adapter that runs 8N1 whatever it is asked, and says so when read
// back. Linked into a dt510 for tests with -Wl,--wrap=fstat: the pty's node shows as a serial
// port's (major 4, as ttyS0), so the run judges it as one; and in place of the library's
// settings calls, which set what is asked but read the character format back as 8 bits, no
// parity, one stop bit.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>

#include "linux_io/custom_speed.h"
#include "linux_io/tty_speed.h"

namespace {

// Unix98 pty slaves, and the serial ports' major.
constexpr unsigned kPtySlaveMajorFirst = 136;
constexpr unsigned kPtySlaveMajorLast = 143;
constexpr unsigned kSerialMajor = 4;
constexpr unsigned kTtyS0Minor = 64;

}  // namespace

extern "C" int __real_fstat(int fd, struct stat* st);

extern "C" int __wrap_fstat(int fd, struct stat* st) {
  const int result = __real_fstat(fd, st);
  if (result == 0 && S_ISCHR(st->st_mode) && major(st->st_rdev) >= kPtySlaveMajorFirst &&
      major(st->st_rdev) <= kPtySlaveMajorLast)
    st->st_rdev = makedev(kSerialMajor, kTtyS0Minor);
  return result;
}

namespace linux_io {

bool ReadSettings(int fd, uint32_t format_mask, LineSettings& now) {
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) return false;
  now = {CS8 & format_mask, ReadCustomSpeed(fd)};
  return true;
}

bool WriteSettings(int fd, uint32_t format_mask, const LineSettings& wanted, uint32_t) {
  return SetCustomSpeed(fd, format_mask, wanted);
}

uint32_t ReadSpeed(int fd) {
  return ReadCustomSpeed(fd);
}

}  // namespace linux_io

#include "tty_probe.h"

#include <asm/termbits.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace linux_test {

namespace {

// What cfmakeraw clears, by flag word.
constexpr tcflag_t kRawClearedInput =
    IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON;
constexpr tcflag_t kRawClearedOutput = OPOST;
constexpr tcflag_t kRawClearedLocal = ECHO | ECHONL | ICANON | ISIG | IEXTEN;

class Fd {
 public:
  explicit Fd(const char* path) : fd_(open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::optional<TtySettings> ReadTty(const char* path) {
  const Fd fd(path);
  termios2 tio{};
  int exclusive = 0;
  if (fd.get() < 0 || ioctl(fd.get(), TCGETS2, &tio) != 0 ||
      ioctl(fd.get(), TIOCGEXCL, &exclusive) != 0)
    return std::nullopt;
  TtySettings s{};
  s.canonical = (tio.c_lflag & ICANON) != 0;
  s.echo = (tio.c_lflag & ECHO) != 0;
  s.output_processed = (tio.c_oflag & OPOST) != 0;
  s.nl_to_crnl = (tio.c_oflag & ONLCR) != 0;
  s.cr_to_nl = (tio.c_iflag & ICRNL) != 0;
  s.raw = (tio.c_iflag & kRawClearedInput) == 0 && (tio.c_oflag & kRawClearedOutput) == 0 &&
          (tio.c_lflag & kRawClearedLocal) == 0;
  s.hang_up_on_close = (tio.c_cflag & HUPCL) != 0;
  s.speed = tio.c_ospeed;
  s.exclusive = exclusive != 0;
  return s;
}

bool PresetTty(const char* path, uint32_t baud) {
  const Fd fd(path);
  termios2 tio{};
  if (fd.get() < 0 || ioctl(fd.get(), TCGETS2, &tio) != 0) return false;
  tio.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
  tio.c_cflag |= BOTHER | (BOTHER << IBSHIFT) | HUPCL;
  tio.c_ispeed = baud;
  tio.c_ospeed = baud;
  return ioctl(fd.get(), TCSETS2, &tio) == 0;
}

}  // namespace linux_test

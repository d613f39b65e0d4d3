#include "linux_io/tty_line.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "linux_io/device_access.h"
#include "linux_io/monotonic_clock.h"
#include "linux_io/raw_mode.h"
#include "linux_io/standard_speed.h"
#include "linux_io/tty_speed.h"

namespace linux_io {

namespace {

constexpr int64_t kNsPerMs = 1000000;
constexpr uint64_t kUsPerMs = 1000;
// A 16550's transmit FIFO: what may still wait to go out when the driver's queue is empty.
constexpr uint64_t kUartFifo = 16;

// Unix98 pty slaves have majors 136 to 143.
constexpr unsigned kPtySlaveMajorFirst = 136;
constexpr unsigned kPtySlaveMajorLast = 143;
constexpr tcflag_t kFormatFlags = CSIZE | CSTOPB | PARENB | PARODD | CMSPAR;

tcflag_t CharacterSize(uint8_t data_bits) {
  switch (data_bits) {
    case 5:
      return CS5;
    case 6:
      return CS6;
    case 7:
      return CS7;
    default:
      return CS8;
  }
}

// Mark and space parity are termios's stick parity (CMSPAR) with odd or even.
tcflag_t FormatFlagsOf(const hw::LineFormat& format) {
  tcflag_t flags = CharacterSize(format.data_bits);
  if (format.stop_half_bits > 2) flags |= CSTOPB;
  switch (format.parity) {
    case hw::Parity::kNone:
      break;
    case hw::Parity::kOdd:
      flags |= PARENB | PARODD;
      break;
    case hw::Parity::kEven:
      flags |= PARENB;
      break;
    case hw::Parity::kMark:
      flags |= PARENB | PARODD | CMSPAR;
      break;
    case hw::Parity::kSpace:
      flags |= PARENB | CMSPAR;
      break;
  }
  return flags;
}

// A pty slave, by its major number.
bool IsPseudoTerminal(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return false;
  const unsigned major_number = major(st.st_rdev);
  return major_number >= kPtySlaveMajorFirst && major_number <= kPtySlaveMajorLast;
}

std::string Reason(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

TtyLine::~TtyLine() {
  Close();
}

bool TtyLine::Open(const std::string& path, std::string& error) {
  Close();
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = OpenRefusal(errno, path);
    return false;
  }
  // Another program holds the tty for itself with TIOCEXCL; only a user with CAP_SYS_ADMIN
  // gets this far, and such a user must not share or end that hold.
  int exclusive = 0;
  if (ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0) {
    error = "in use by another program";
    close(fd);
    return false;
  }
  // flock keeps out every cooperating program, root included; TIOCEXCL keeps out other opens
  // by users without CAP_SYS_ADMIN.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    error = errno == EWOULDBLOCK ? "in use by another program" : Reason("cannot lock");
    close(fd);
    return false;
  }
  exclusive_ = ioctl(fd, TIOCEXCL) == 0;
  fd_ = fd;
  return SetUp(error);
}

bool TtyLine::SetUp(std::string& error) {
  break_on_ = false;
  format_ = kNoFormat;
  divisor_ = 0;
  is_pty_ = IsPseudoTerminal(fd_);
  // A pty may refuse a character size or parity with EINVAL; it carries bytes all the same.
  // Its settings' read is also the test that the device is a terminal at all.
  const RawModeEnd raw = SetRawMode(fd_);
  if (raw == RawModeEnd::kUnreadable || (raw == RawModeEnd::kRefused && errno != EINVAL)) {
    if (raw == RawModeEnd::kUnreadable && errno == ENOTTY)
      error = "not a terminal device";
    else
      error = Reason(raw == RawModeEnd::kUnreadable ? "cannot read the line settings"
                                                    : "cannot set raw mode");
    Close();
    return false;
  }
  // A UART has no memory of the line from before it was set up, and no suspended output: an
  // earlier program may have left the tty stopped (tcflow TCOOFF).
  tcflush(fd_, TCIOFLUSH);
  tcflow(fd_, TCOON);
  // The modem lines as the line has them; a tty without them (a pty) reads as both off.
  int lines = 0;
  dtr_at_open_ = rts_at_open_ = false;
  has_modem_lines_ = true;
  if (ioctl(fd_, TIOCMGET, &lines) == 0) {
    dtr_at_open_ = (lines & TIOCM_DTR) != 0;
    rts_at_open_ = (lines & TIOCM_RTS) != 0;
  }
  return true;
}

void TtyLine::Close() {
  if (fd_ < 0) return;
  if (break_on_) ioctl(fd_, TIOCCBRK);
  // Only the exclusive use this line took itself is given up.
  if (exclusive_) ioctl(fd_, TIOCNXCL);
  exclusive_ = false;
  // The close gives up the flock with the only descriptor that holds it.
  close(fd_);
  fd_ = -1;
}

// One get and one set for format and speed together, then one read-back: a driver may take a
// speed or a format it cannot run and quietly run another. Once the tty has taken a format
// (or, being a pty, tolerated it), the same format again costs no calls: the driver keeps what
// it took, and the lock keeps other programs off.
bool TtyLine::SetFormat(const hw::LineFormat& format, std::string& error) {
  if (fd_ < 0) return true;
  const tcflag_t wanted = FormatFlagsOf(format);
  if (wanted == format_ && format.divisor == divisor_) return true;
  const uint32_t baud = format.BitRate();
  const uint32_t code = StandardSpeed(baud);
  bool set = WriteSettings(fd_, kFormatFlags, {wanted, baud}, code);
  int set_errno = errno;
  LineSettings took{};
  bool read = ReadSettings(fd_, kFormatFlags, took);
  // A pty takes no character size or parity, and some kernels refuse them with EINVAL: it
  // gets the speed alone.
  if (is_pty_ && read && (!set || took.baud != baud)) {
    set = WriteSettings(fd_, kFormatFlags, {took.format_flags, baud}, code);
    set_errno = errno;
    read = ReadSettings(fd_, kFormatFlags, took);
  }
  if (!read) {
    error = Reason("cannot read the line settings");
    return false;
  }
  if (took.format_flags != wanted && !is_pty_) {
    errno = set ? EINVAL : set_errno;
    error = Reason("the device does not take the line format");
    return false;
  }
  if (took.baud != baud) {
    errno = set ? EINVAL : set_errno;
    error = "cannot set " + std::to_string(baud) + " bit/s: " + std::strerror(errno);
    return false;
  }
  format_ = wanted;
  divisor_ = format.divisor;
  char_us_ = format.CharUs();
  return true;
}

bool TtyLine::SetBreak(bool on, std::string& error) {
  if (fd_ < 0 || on == break_on_) return true;
  if (ioctl(fd_, on ? TIOCSBRK : TIOCCBRK) != 0 && errno != ENOTTY && errno != EINVAL && !is_pty_) {
    error = Reason("cannot change the break state");
    return false;
  }
  break_on_ = on;
  return true;
}

bool TtyLine::SetModemLines(bool dtr, bool rts, std::string& error) {
  if (fd_ < 0 || !has_modem_lines_) return true;
  const struct {
    int line;
    bool on;
  } wanted[] = {{TIOCM_DTR, dtr}, {TIOCM_RTS, rts}};
  for (const auto& w : wanted) {
    int line = w.line;
    if (ioctl(fd_, w.on ? TIOCMBIS : TIOCMBIC, &line) != 0) {
      // A pty has no modem lines; some adapters lack them. Such a line is not asked again.
      if (errno == ENOTTY || errno == EINVAL) {
        has_modem_lines_ = false;
        return true;
      }
      error = Reason("cannot set the modem lines");
      return false;
    }
  }
  return true;
}

TtyLine::WriteEnd TtyLine::Write(const uint8_t* bytes, size_t count, int wake_fd, int bound_ms,
                                 std::string& error) {
  if (fd_ < 0) return WriteEnd::kDone;
  size_t done = 0;
  while (done < count) {
    const ssize_t written = write(fd_, bytes + done, count - done);
    if (written > 0) {
      done += static_cast<size_t>(written);
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written == 0 || errno != EAGAIN) {
      error = Reason("cannot send");
      return WriteEnd::kFailed;
    }
    // Full for now: wait for room, or for the caller's wake-up.
    pollfd fds[2] = {{fd_, POLLOUT, 0}, {wake_fd, POLLIN, 0}};
    const int ready = poll(fds, 2, bound_ms);
    if (ready < 0 && errno == EINTR) continue;
    if (ready > 0 && fds[1].revents != 0) return WriteEnd::kWoken;
    if (ready == 0) return WriteEnd::kTimedOut;
    // Room, or POLLERR or POLLHUP: the next write says which.
  }
  return WriteEnd::kDone;
}

TtyLine::WriteEnd TtyLine::Drain(int wake_fd, int bound_ms, std::string& error) {
  if (fd_ < 0) return WriteEnd::kDone;
  const int64_t deadline = MonotonicNs() + bound_ms * kNsPerMs;
  for (;;) {
    int queued = 0;
    if (ioctl(fd_, TIOCOUTQ, &queued) != 0) {
      if (errno == EINTR) continue;
      // A tty that cannot tell has nothing to wait for; one whose far end went away has no
      // one left to send to, which the next read finds.
      if (errno == ENOTTY || errno == EINVAL || errno == EIO) return WriteEnd::kDone;
      error = Reason("cannot send");
      return WriteEnd::kFailed;
    }
    // The driver's queue holds no more, but a UART's transmit FIFO and shift register may
    // still: a driver that tells LSR says when the transmitter is empty. (A pty, a USB adapter
    // does not.)
    unsigned lsr = TIOCSER_TEMT;
    if (queued <= 0 && (ioctl(fd_, TIOCSERGETLSR, &lsr) != 0 || (lsr & TIOCSER_TEMT) != 0))
      return WriteEnd::kDone;
    const int64_t left_ms = (deadline - MonotonicNs()) / kNsPerMs;
    if (left_ms <= 0) return WriteEnd::kTimedOut;
    // The queue's own time on the line (a FIFO's at most, once the queue is empty), then a look
    // again.
    const uint64_t waiting = queued > 0 ? static_cast<uint64_t>(queued) : kUartFifo;
    const uint64_t queue_ms = (waiting * char_us_ + kUsPerMs - 1) / kUsPerMs;
    const int wait_ms = static_cast<int>(
        std::min<int64_t>(left_ms, std::max<int64_t>(1, static_cast<int64_t>(queue_ms))));
    pollfd stop = {wake_fd, POLLIN, 0};
    if (poll(&stop, 1, wait_ms) > 0) return WriteEnd::kWoken;
  }
}

}  // namespace linux_io

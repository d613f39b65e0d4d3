#include "platform/linux/tty_com_line.h"

#include <errno.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstring>

#include "linux_io/device_access.h"
#include "pc/serial_reg.h"
#include "platform/linux/com_devices.h"
#include "platform/linux/signals.h"
#include "record/printable.h"

namespace linux_pc {

TtyComLine::~TtyComLine() {
  Close();
}

bool TtyComLine::Open(std::string& error) {
  if (!tty_.Open(ComDevicePath(index_), error)) {
    // A device of another name is the usual slip: say how to name the right one.
    if (linux_io::FindsNoPort(error))
      error += "; name the meter's port in DT510_COM1, e.g. DT510_COM1=/dev/ttyUSB0 dt510";
    return false;
  }
  wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake_ < 0) {
    error = std::string("cannot start reception: ") + std::strerror(errno);
    tty_.Close();
    return false;
  }
  return true;
}

void TtyComLine::Close() {
  tty_.Close();
  if (wake_ >= 0) close(wake_);
  wake_ = -1;
}

bool TtyComLine::ApplyFormat(const hw::LineFormat& format, std::string& error) {
  return tty_.SetFormat(format, error);
}

bool TtyComLine::ApplyBreak(bool on, std::string& error) {
  return tty_.SetBreak(on, error);
}

bool TtyComLine::ApplyModemLines(bool dtr, bool rts, std::string& error) {
  return tty_.SetModemLines(dtr, rts, error);
}

uint8_t TtyComLine::ModemControlAtOpen() const {
  return static_cast<uint8_t>((tty_.DtrAtOpen() ? UART_MCR_DTR : 0) |
                              (tty_.RtsAtOpen() ? UART_MCR_RTS : 0));
}

hosted_pc::WriteResult TtyComLine::Write(const uint8_t* bytes, size_t count, std::string& error) {
  // A signal that ends the run cuts a wait for the device short.
  switch (tty_.Write(bytes, count, WakeFd(), hosted_pc::kWriteBoundMs, error)) {
    case linux_io::TtyLine::WriteEnd::kDone:
      return hosted_pc::WriteResult::kDone;
    case linux_io::TtyLine::WriteEnd::kTimedOut:
      return hosted_pc::WriteResult::kTimedOut;
    case linux_io::TtyLine::WriteEnd::kWoken:
      return hosted_pc::WriteResult::kStopped;
    case linux_io::TtyLine::WriteEnd::kFailed:
      break;
  }
  return hosted_pc::WriteResult::kFailed;
}

ptrdiff_t TtyComLine::Read(uint8_t* bytes, size_t size, int timeout_ms) {
  for (bool waited = false;;) {
    const ssize_t got = read(tty_.Fd(), bytes, size);
    if (got > 0) return got;
    if (got < 0 && errno == EINTR) continue;
    // Nothing there is not the line gone: a reply may pause in the middle.
    if (got == 0 || errno != EAGAIN) return -1;
    if (timeout_ms == 0 || waited) return 0;
    pollfd fds[2] = {{tty_.Fd(), POLLIN, 0}, {wake_, POLLIN, 0}};
    const int ready = poll(fds, 2, timeout_ms);
    if (ready < 0 && errno == EINTR) continue;
    if (fds[1].revents != 0) {
      uint64_t wakes = 0;
      [[maybe_unused]] const ssize_t ignored = read(wake_, &wakes, sizeof wakes);
    }
    if (ready <= 0 || (fds[0].revents == 0)) return 0;
    // Readable, or hung up: the read says which.
    waited = true;
  }
}

void TtyComLine::Wake() {
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t ignored = write(wake_, &one, sizeof one);
}

// As the response echo shows bytes: a name with a line feed or an escape stays one
// terminal-safe line.
std::string TtyComLine::Name() const {
  return record::Printable(ComDevicePath(index_));
}

}  // namespace linux_pc

#include "platform/linux/tty_com_line.h"

#include <errno.h>
#include <unistd.h>

#include "linux_io/device_access.h"
#include "pc/serial_reg.h"
#include "platform/linux/com_devices.h"
#include "platform/linux/signals.h"
#include "record/printable.h"

namespace linux_host {

namespace {

hosted_pc::WriteResult ResultOf(linux_io::TtyLine::WriteEnd end) {
  switch (end) {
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

}  // namespace

bool TtyComLine::Open(std::string& error) {
  if (tty_.Open(ComDevice(index_), error)) return true;
  // A device of another name is the usual slip: say how to name the right one.
  if (linux_io::FindsNoPort(error))
    error += "; name the meter's port in DT510_COM1, e.g. DT510_COM1=/dev/ttyUSB0 dt510";
  return false;
}

void TtyComLine::Close() {
  tty_.Close();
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

// A signal that ends the run cuts a wait for the device short.
hosted_pc::WriteResult TtyComLine::Write(const uint8_t* bytes, size_t count, std::string& error) {
  return ResultOf(tty_.Write(bytes, count, WakeFd(), hosted_pc::kWriteBoundMs, error));
}

hosted_pc::WriteResult TtyComLine::Drain(std::string& error) {
  return ResultOf(tty_.Drain(WakeFd(), hosted_pc::kWriteBoundMs, error));
}

ptrdiff_t TtyComLine::Read(uint8_t* bytes, size_t size) {
  if (tty_.Fd() < 0) return -1;
  for (;;) {
    const ssize_t got = read(tty_.Fd(), bytes, size);
    if (got > 0) return got;
    if (got < 0 && errno == EINTR) continue;
    // Nothing there is not the line gone: a reply may pause in the middle.
    if (got < 0 && errno == EAGAIN) return 0;
    return -1;
  }
}

// As the response echo shows bytes: a name with a line feed or an escape stays one
// terminal-safe line.
std::string TtyComLine::Name() const {
  return record::Printable(ComDevice(index_));
}

}  // namespace linux_host

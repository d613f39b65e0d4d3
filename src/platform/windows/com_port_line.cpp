#include "platform/windows/com_port_line.h"

#include <algorithm>

#include "pc/serial_reg.h"
#include "platform/windows/com_devices.h"
#include "platform/windows/console_control.h"
#include "platform/windows/dcb_format.h"
#include "platform/windows/win_error.h"
#include "record/printable.h"

namespace windows_host {

namespace {

// A character's time on the line, in ms and rounded up, for 11 bits at the slowest.
constexpr DWORD kBitsPerCharacter = 11;
constexpr DWORD kMsPerS = 1000;
// The only framing a Unix pseudo-terminal keeps: 8 data bits, no parity.
constexpr BYTE kPtyByteSize = 8;

bool RunningUnderWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// A port without the line: a virtual port, or an adapter without modem lines or break.
bool LacksLine(DWORD error) {
  return error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION ||
         error == ERROR_INVALID_PARAMETER;
}

// The time `count` characters take on the line at the port's rate, rounded up.
DWORD LineMs(const DCB& dcb, DWORD count) {
  const DWORD rate = dcb.BaudRate > 0 ? dcb.BaudRate : 1;
  return (count * kBitsPerCharacter * kMsPerS + rate - 1) / rate;
}

uint8_t ModemLinesOf(const DCB& dcb) {
  return static_cast<uint8_t>((dcb.fDtrControl != DTR_CONTROL_DISABLE ? UART_MCR_DTR : 0) |
                              (dcb.fRtsControl != RTS_CONTROL_DISABLE ? UART_MCR_RTS : 0));
}

}  // namespace

hosted_pc::WriteResult WriteOutcome(DWORD size, DWORD written, DWORD failure, bool stopped) {
  if (written == size) return hosted_pc::WriteResult::kDone;
  if (stopped) return hosted_pc::WriteResult::kStopped;
  // Cut off by the bound, or ended by a timeout of the port's own, with bytes left over.
  if (failure == ERROR_SUCCESS || failure == ERROR_IO_INCOMPLETE ||
      failure == ERROR_OPERATION_ABORTED || failure == ERROR_SEM_TIMEOUT ||
      failure == ERROR_TIMEOUT)
    return hosted_pc::WriteResult::kTimedOut;
  return hosted_pc::WriteResult::kFailed;
}

ComPortLine::~ComPortLine() {
  Close();
}

bool ComPortLine::Open(std::string& error) {
  const HANDLE handle = CreateFileW(ComDevice(index_).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD failure = GetLastError();
    error = OpenFailure(failure);
    // A port of another number is the usual slip: say how to name the right one.
    if (failure == ERROR_FILE_NOT_FOUND || failure == ERROR_PATH_NOT_FOUND)
      error +=
          "; name the meter's port, e.g. set DT510_COM1=COM5 (Device Manager lists it "
          "under Ports (COM & LPT))";
    return false;
  }
  const auto fail = [&](const char* what) {
    error = std::string(what) + ": " + ErrorText(GetLastError());
    CloseHandle(handle);
    return false;
  };
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (!GetCommState(handle, &dcb)) return fail("not a serial port");
  SetDcbRaw(dcb);
  // A read returns at once with what the input queue holds; a write has no limit of the
  // port's own, as Write() bounds its wait.
  COMMTIMEOUTS timeouts{};
  timeouts.ReadIntervalTimeout = MAXDWORD;
  if (!SetCommState(handle, &dcb)) return fail("cannot set raw mode");
  if (!SetCommTimeouts(handle, &timeouts)) return fail("cannot set the timeouts");
  const HANDLE write_done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  const HANDLE read_done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (write_done == nullptr || read_done == nullptr) {
    for (const HANDLE event : {write_done, read_done})
      if (event != nullptr) CloseHandle(event);
    return fail("cannot create an event");
  }
  // A UART has no memory of the line from before it was set up.
  PurgeComm(handle, PURGE_RXABORT | PURGE_RXCLEAR | PURGE_TXABORT | PURGE_TXCLEAR);
  ClearCommError(handle, nullptr, nullptr);
  handle_ = handle;
  write_ = {};
  write_.hEvent = write_done;
  read_ = {};
  read_.hEvent = read_done;
  dcb_ = dcb;
  modem_control_at_open_ = modem_lines_ = ModemLinesOf(dcb);
  break_on_ = false;
  under_wine_ = RunningUnderWine();
  return true;
}

void ComPortLine::Close() {
  if (handle_ == INVALID_HANDLE_VALUE) return;
  if (break_on_) ClearCommBreak(handle_);
  CloseHandle(handle_);
  for (OVERLAPPED* io : {&write_, &read_}) {
    CloseHandle(io->hEvent);
    io->hEvent = nullptr;
  }
  handle_ = INVALID_HANDLE_VALUE;
}

bool ComPortLine::ApplyFormat(const hw::LineFormat& format, std::string& error) {
  if (handle_ == INVALID_HANDLE_VALUE) return true;
  DCB wanted = dcb_;
  SetDcbFormat(wanted, format);
  // Wine's COM port on a Unix pseudo-terminal: the pty keeps no framing of its own and either
  // refuses a format other than 8 data bits without parity or reads back as that; the bytes
  // pass unchanged. (The Linux platform takes a pty in the same way.)
  DCB pty = wanted;
  pty.ByteSize = kPtyByteSize;
  pty.Parity = NOPARITY;
  pty.StopBits = ONESTOPBIT;
  bool set = SetCommState(handle_, &wanted) != FALSE;
  const DWORD failure = set ? ERROR_SUCCESS : GetLastError();
  if (!set && failure == ERROR_INVALID_PARAMETER && under_wine_)
    set = SetCommState(handle_, &pty) != FALSE;
  if (!set) {
    error = "the port does not take " + FormatName(wanted) + ": " + ErrorText(failure);
    return false;
  }
  DCB took{};
  took.DCBlength = sizeof took;
  if (!GetCommState(handle_, &took)) {
    error = "cannot read the settings back: " + ErrorText(GetLastError());
    return false;
  }
  error = FormatDifference(wanted, took);
  if (!error.empty() && under_wine_ && FormatDifference(pty, took).empty()) error.clear();
  if (!error.empty()) return false;
  dcb_ = took;
  return true;
}

bool ComPortLine::ApplyBreak(bool on, std::string& error) {
  if (handle_ == INVALID_HANDLE_VALUE || on == break_on_) return true;
  if (!(on ? SetCommBreak(handle_) : ClearCommBreak(handle_)) && !LacksLine(GetLastError())) {
    error = "cannot change the break state: " + ErrorText(GetLastError());
    return false;
  }
  break_on_ = on;
  return true;
}

bool ComPortLine::ApplyModemLines(bool dtr, bool rts, std::string& error) {
  const auto mcr = static_cast<uint8_t>((dtr ? UART_MCR_DTR : 0) | (rts ? UART_MCR_RTS : 0));
  if (handle_ == INVALID_HANDLE_VALUE) return true;
  struct ModemLine {
    uint8_t bit;
    DWORD set;
    DWORD clear;
  };
  static constexpr ModemLine kLines[] = {{UART_MCR_DTR, SETDTR, CLRDTR},
                                         {UART_MCR_RTS, SETRTS, CLRRTS}};
  for (const ModemLine& line : kLines) {
    const bool on = (mcr & line.bit) != 0;
    if (on == ((modem_lines_ & line.bit) != 0)) continue;
    if (!EscapeCommFunction(handle_, on ? line.set : line.clear) && !LacksLine(GetLastError())) {
      error = "cannot set the modem lines: " + ErrorText(GetLastError());
      return false;
    }
  }
  modem_lines_ = mcr;
  // A later SetCommState holds the lines where they are now.
  SetDcbModemLines(dcb_, dtr, rts);
  return true;
}

hosted_pc::WriteResult ComPortLine::Write(const uint8_t* bytes, size_t count, std::string& error) {
  if (handle_ == INVALID_HANDLE_VALUE) return hosted_pc::WriteResult::kDone;
  const HANDLE write_done = write_.hEvent;
  write_ = {};
  write_.hEvent = write_done;
  const auto size = static_cast<DWORD>(count);
  if (!WriteFile(handle_, bytes, size, nullptr, &write_) && GetLastError() != ERROR_IO_PENDING) {
    error = "cannot send: " + ErrorText(GetLastError());
    return hosted_pc::WriteResult::kFailed;
  }
  // The bound is on each byte: the bytes' own time on the line comes on top.
  const HANDLE events[] = {write_done, WakeEvent()};
  const DWORD woke =
      WaitForMultipleObjects(2, events, FALSE, hosted_pc::kWriteBoundMs + LineMs(dcb_, size));
  // A write cut off is cancelled and not waited for: the count is what it had taken by now.
  if (woke != WAIT_OBJECT_0) CancelIoEx(handle_, &write_);
  DWORD written = 0;
  const bool ended = GetOverlappedResult(handle_, &write_, &written, FALSE) != FALSE;
  const DWORD failure = ended ? ERROR_SUCCESS : GetLastError();
  const hosted_pc::WriteResult result =
      WriteOutcome(size, written, failure, woke == WAIT_OBJECT_0 + 1);
  if (result == hosted_pc::WriteResult::kFailed) error = "cannot send: " + ErrorText(failure);
  return result;
}

hosted_pc::WriteResult ComPortLine::Drain(std::string&) {
  if (handle_ == INVALID_HANDLE_VALUE) return hosted_pc::WriteResult::kDone;
  const ULONGLONG deadline = GetTickCount64() + hosted_pc::kWriteBoundMs;
  for (;;) {
    // A port that cannot say is gone, with no one left to send to: the next read finds it.
    COMSTAT status{};
    if (!ClearCommError(handle_, nullptr, &status) || status.cbOutQue == 0)
      return hosted_pc::WriteResult::kDone;
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline) return hosted_pc::WriteResult::kTimedOut;
    // The queue's own time on the line, then a look again.
    const DWORD wait = static_cast<DWORD>(
        std::min<ULONGLONG>(deadline - now, std::max<DWORD>(1, LineMs(dcb_, status.cbOutQue))));
    if (WaitForSingleObject(WakeEvent(), wait) == WAIT_OBJECT_0)
      return hosted_pc::WriteResult::kStopped;
  }
}

ptrdiff_t ComPortLine::Read(uint8_t* bytes, size_t size) {
  if (handle_ == INVALID_HANDLE_VALUE) return -1;
  // The port says what its input queue holds; a port that cannot is gone (a USB adapter
  // pulled).
  COMSTAT status{};
  if (!ClearCommError(handle_, nullptr, &status)) return -1;
  if (status.cbInQue == 0) return 0;
  // Bytes that are there, with timeouts that return at once: the read ends at once.
  const auto wanted = static_cast<DWORD>(std::min<size_t>(size, status.cbInQue));
  DWORD got = 0;
  if (!ReadFile(handle_, bytes, wanted, nullptr, &read_) && GetLastError() != ERROR_IO_PENDING)
    return -1;
  if (!GetOverlappedResult(handle_, &read_, &got, TRUE)) return -1;
  return static_cast<ptrdiff_t>(got);
}

// Control characters and bytes from 7Fh up as \xNN: the name stays one terminal-safe line.
std::string ComPortLine::Name() const {
  return record::PrintableWindowsName(Narrow(ComDevice(index_)));
}

}  // namespace windows_host

#include "platform/windows/com_port_line.h"

#include "pc/serial_reg.h"
#include "platform/windows/com_devices.h"
#include "platform/windows/console_control.h"
#include "platform/windows/dcb_format.h"
#include "platform/windows/win_error.h"
#include "record/printable.h"

namespace windows_pc {

namespace {

// The longest a read waits for its first byte, as the port counts it: a wait without a limit
// is the caller's, who ends it with a wake.
constexpr DWORD kReadWaitMs = MAXDWORD - 1;
// A character's time on the line, in ms and rounded up, for 11 bits at the slowest.
constexpr DWORD kBitsPerCharacter = 11;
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

uint8_t ModemLinesOf(const DCB& dcb) {
  return static_cast<uint8_t>((dcb.fDtrControl != DTR_CONTROL_DISABLE ? UART_MCR_DTR : 0) |
                              (dcb.fRtsControl != RTS_CONTROL_DISABLE ? UART_MCR_RTS : 0));
}

}  // namespace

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
  // A read returns at once with what has arrived, or waits for the first byte; a write has no
  // limit of the port's own, as Write() bounds its wait.
  COMMTIMEOUTS timeouts{};
  timeouts.ReadIntervalTimeout = MAXDWORD;
  timeouts.ReadTotalTimeoutMultiplier = MAXDWORD;
  timeouts.ReadTotalTimeoutConstant = kReadWaitMs;
  if (!SetCommState(handle, &dcb)) return fail("cannot set raw mode");
  if (!SetCommTimeouts(handle, &timeouts)) return fail("cannot set the timeouts");
  const HANDLE write_done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  const HANDLE read_done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  const HANDLE wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (write_done == nullptr || read_done == nullptr || wake == nullptr) {
    for (const HANDLE event : {write_done, read_done, wake})
      if (event != nullptr) CloseHandle(event);
    return fail("cannot create an event");
  }
  // A UART has no memory of the line from before it was set up.
  PurgeComm(handle, PURGE_RXABORT | PURGE_RXCLEAR | PURGE_TXABORT | PURGE_TXCLEAR);
  ClearCommError(handle, nullptr, nullptr);
  handle_ = handle;
  write_done_ = write_done;
  read_done_ = read_done;
  wake_ = wake;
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
  for (HANDLE* event : {&write_done_, &read_done_, &wake_}) {
    CloseHandle(*event);
    *event = nullptr;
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
  OVERLAPPED done{};
  done.hEvent = write_done_;
  const auto size = static_cast<DWORD>(count);
  if (!WriteFile(handle_, bytes, size, nullptr, &done) && GetLastError() != ERROR_IO_PENDING) {
    error = "cannot send: " + ErrorText(GetLastError());
    return hosted_pc::WriteResult::kFailed;
  }
  // The bound is on each byte: the bytes' own time on the line comes on top.
  const DWORD rate = dcb_.BaudRate > 0 ? dcb_.BaudRate : 1;
  const DWORD line_ms = (size * kBitsPerCharacter * 1000 + rate - 1) / rate;
  const HANDLE events[] = {write_done_, WakeEvent()};
  const DWORD woke = WaitForMultipleObjects(2, events, FALSE, hosted_pc::kWriteBoundMs + line_ms);
  if (woke != WAIT_OBJECT_0) CancelIoEx(handle_, &done);
  DWORD written = 0;
  const bool ended = GetOverlappedResult(handle_, &done, &written, TRUE) != FALSE;
  const DWORD failure = ended ? ERROR_SUCCESS : GetLastError();
  if (written == size) return hosted_pc::WriteResult::kDone;
  if (woke == WAIT_OBJECT_0 + 1) return hosted_pc::WriteResult::kStopped;
  if (woke == WAIT_TIMEOUT || ended || failure == ERROR_OPERATION_ABORTED ||
      failure == ERROR_SEM_TIMEOUT || failure == ERROR_TIMEOUT)
    return hosted_pc::WriteResult::kTimedOut;
  error = "cannot send: " + ErrorText(failure);
  return hosted_pc::WriteResult::kFailed;
}

ptrdiff_t ComPortLine::Read(uint8_t* bytes, size_t size, int timeout_ms) {
  if (handle_ == INVALID_HANDLE_VALUE) return -1;
  OVERLAPPED read{};
  read.hEvent = read_done_;
  DWORD got = 0;
  if (!ReadFile(handle_, bytes, static_cast<DWORD>(size), nullptr, &read)) {
    if (GetLastError() != ERROR_IO_PENDING) return -1;
    const HANDLE events[] = {read_done_, wake_};
    const DWORD wait = timeout_ms < 0 ? INFINITE : static_cast<DWORD>(timeout_ms);
    if (WaitForMultipleObjects(2, events, FALSE, wait) != WAIT_OBJECT_0) {
      // Woken or timed out: what the read took meanwhile is kept.
      CancelIoEx(handle_, &read);
      GetOverlappedResult(handle_, &read, &got, TRUE);
      return static_cast<ptrdiff_t>(got);
    }
  }
  // The read ends with at least one byte: none means the line is gone (a USB adapter pulled).
  if (!GetOverlappedResult(handle_, &read, &got, TRUE) || got == 0) return -1;
  return static_cast<ptrdiff_t>(got);
}

void ComPortLine::Wake() {
  if (wake_ != nullptr) SetEvent(wake_);
}

// Control characters and bytes from 7Fh up as \xNN: the name stays one terminal-safe line.
std::string ComPortLine::Name() const {
  return record::PrintableWindowsName(Narrow(ComDevice(index_)));
}

}  // namespace windows_pc

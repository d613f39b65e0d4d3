#include "platform/windows/comm_port.h"

#include "pc/serial_reg.h"
#include "platform/windows/comm_format.h"
#include "platform/windows/win_error.h"

namespace windows_pc {

namespace {

// How long a write waits for the line before the byte is dropped.
constexpr DWORD kWriteTimeoutMs = 2000;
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

CommPort::~CommPort() {
  Close();
}

bool CommPort::Open(const std::wstring& device, std::string& error) {
  const HANDLE handle = CreateFileW(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = OpenFailure(GetLastError());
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
  // Reads wait for their byte without a limit (the reception thread cancels the one it ends
  // with); a write gives up after kWriteTimeoutMs.
  COMMTIMEOUTS timeouts{};
  timeouts.WriteTotalTimeoutConstant = kWriteTimeoutMs;
  if (!SetCommState(handle, &dcb)) return fail("cannot set raw mode");
  if (!SetCommTimeouts(handle, &timeouts)) return fail("cannot set the timeouts");
  const HANDLE write_done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (write_done == nullptr) return fail("cannot create an event");
  // A UART has no memory of the line from before it was set up.
  PurgeComm(handle, PURGE_RXABORT | PURGE_RXCLEAR | PURGE_TXABORT | PURGE_TXCLEAR);
  ClearCommError(handle, nullptr, nullptr);
  handle_ = handle;
  write_done_ = write_done;
  dcb_ = dcb;
  modem_control_at_open_ = modem_lines_ = ModemLinesOf(dcb);
  break_on_ = false;
  under_wine_ = RunningUnderWine();
  return true;
}

void CommPort::Close() {
  if (handle_ == INVALID_HANDLE_VALUE) return;
  if (break_on_) ClearCommBreak(handle_);
  CloseHandle(handle_);
  CloseHandle(write_done_);
  handle_ = INVALID_HANDLE_VALUE;
  write_done_ = nullptr;
}

// The whole format goes to the port at once, then is read back: a driver may take a speed or a
// format it cannot run and quietly run another.
bool CommPort::ApplyFormat(const hw::LineFormat& format, std::string& error) {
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

bool CommPort::ApplyBreak(bool on, std::string& error) {
  if (handle_ == INVALID_HANDLE_VALUE || on == break_on_) return true;
  if (!(on ? SetCommBreak(handle_) : ClearCommBreak(handle_)) && !LacksLine(GetLastError())) {
    error = "cannot change the break state: " + ErrorText(GetLastError());
    return false;
  }
  break_on_ = on;
  return true;
}

bool CommPort::ApplyModemControl(uint8_t mcr, std::string& error) {
  if (handle_ == INVALID_HANDLE_VALUE) return true;
  struct Line {
    uint8_t bit;
    DWORD set;
    DWORD clear;
  };
  static constexpr Line kLines[] = {{UART_MCR_DTR, SETDTR, CLRDTR}, {UART_MCR_RTS, SETRTS, CLRRTS}};
  for (const Line& line : kLines) {
    const bool on = (mcr & line.bit) != 0;
    if (on == ((modem_lines_ & line.bit) != 0)) continue;
    if (!EscapeCommFunction(handle_, on ? line.set : line.clear) && !LacksLine(GetLastError())) {
      error = "cannot set the modem lines: " + ErrorText(GetLastError());
      return false;
    }
  }
  modem_lines_ = mcr & (UART_MCR_DTR | UART_MCR_RTS);
  // A later SetCommState holds the lines where they are now.
  SetDcbModemLines(dcb_, (mcr & UART_MCR_DTR) != 0, (mcr & UART_MCR_RTS) != 0);
  return true;
}

void CommPort::Write(uint8_t byte) {
  if (handle_ == INVALID_HANDLE_VALUE) return;
  OVERLAPPED done{};
  done.hEvent = write_done_;
  DWORD written = 0;
  if (WriteFile(handle_, &byte, 1, nullptr, &done) || GetLastError() == ERROR_IO_PENDING)
    GetOverlappedResult(handle_, &done, &written, TRUE);
}

}  // namespace windows_pc

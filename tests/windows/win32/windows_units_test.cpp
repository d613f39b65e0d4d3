// The Windows platform's translations, case by case: the UART's format to a DCB, what a read-back
// that differs says, the forms of DT510_COM1, why an open failed, and the status each console
// control event ends the run with, and what a bounded write came to.
#include <windows.h>

#include <cstdio>
#include <string>

#include "hw/line_format.h"
#include "pc/serial_reg.h"
#include "platform/windows/com_devices.h"
#include "platform/windows/com_port_line.h"
#include "platform/windows/console_control.h"
#include "platform/windows/dcb_format.h"
#include "platform/windows/explorer_console.h"
#include "platform/windows/win_error.h"

namespace {

// Shared by all the test functions and raised only in Check. main prints it and returns it, so the
// process ends with status 0 only when no check failed.
int failures = 0;

// Records a failure and returns instead of stopping, so one run goes through all the cases and
// prints a line for each check that failed.
void Check(bool ok, const std::string& what) {
  if (ok) return;
  ++failures;
  std::printf("FAILED: %s\n", what.c_str());
}

// Both arguments deduce the same T, so they must have exactly the same type. That is why callers
// wrap literals in std::string or std::wstring, or name T themselves. The values are not printed,
// so `what` has to identify the case.
template <typename T>
void CheckEqual(const T& actual, const T& expected, const std::string& what) {
  Check(actual == expected, what);
}

struct FormatCase {
  uint8_t lcr;
  // The divisor divides 115200 to give the expected baud: 12 gives 9600, 48 gives 2400, 384 gives
  // 300.
  uint16_t divisor;
  DWORD baud;
  BYTE byte_size;
  // With the parity bit set, EPAR selects even and its absence odd. Adding SPAR turns these into a
  // fixed bit: SPAR alone is mark, SPAR with EPAR is space.
  BYTE parity;
  // The one LCR stop bit has two meanings: with 5-bit words it asks for 1.5 stop bits, with the
  // 8-bit row here for 2.
  BYTE stop_bits;
};

// The 8250's LCR bits and divisor latch as the DCB must have them.
constexpr FormatCase kFormats[] = {
    {UART_LCR_WLEN7 | UART_LCR_PARITY | UART_LCR_EPAR, 12, 9600, 7, EVENPARITY, ONESTOPBIT},
    {UART_LCR_WLEN8, 48, 2400, 8, NOPARITY, ONESTOPBIT},
    {UART_LCR_WLEN8 | UART_LCR_PARITY | UART_LCR_STOP, 1, 115200, 8, ODDPARITY, TWOSTOPBITS},
    {UART_LCR_WLEN5 | UART_LCR_STOP, 384, 300, 5, NOPARITY, ONE5STOPBITS},
    {UART_LCR_WLEN8 | UART_LCR_PARITY | UART_LCR_SPAR, 3, 38400, 8, MARKPARITY, ONESTOPBIT},
    {UART_LCR_WLEN7 | UART_LCR_PARITY | UART_LCR_EPAR | UART_LCR_SPAR, 6, 19200, 7, SPACEPARITY,
     ONESTOPBIT},
};

void DcbFormats() {
  for (const FormatCase& c : kFormats) {
    DCB dcb{};
    windows_host::SetDcbFormat(dcb, hw::LineFormat::FromLcr(c.lcr, c.divisor));
    const std::string name =
        "LCR " + std::to_string(c.lcr) + " divisor " + std::to_string(c.divisor);
    CheckEqual(dcb.BaudRate, c.baud, name + ": BaudRate");
    CheckEqual(dcb.ByteSize, c.byte_size, name + ": ByteSize");
    CheckEqual(dcb.Parity, c.parity, name + ": Parity");
    CheckEqual(dcb.StopBits, c.stop_bits, name + ": StopBits");
  }
}

void RawLine() {
  DCB dcb{};
  dcb.fOutxCtsFlow = dcb.fOutxDsrFlow = dcb.fOutX = dcb.fInX = TRUE;
  dcb.fParity = dcb.fErrorChar = dcb.fNull = dcb.fAbortOnError = dcb.fDsrSensitivity = TRUE;
  dcb.fDtrControl = DTR_CONTROL_HANDSHAKE;
  dcb.fRtsControl = RTS_CONTROL_TOGGLE;
  windows_host::SetDcbRaw(dcb);
  Check(dcb.fBinary && !dcb.fParity && !dcb.fOutxCtsFlow && !dcb.fOutxDsrFlow && !dcb.fOutX &&
            !dcb.fInX && !dcb.fErrorChar && !dcb.fNull && !dcb.fAbortOnError &&
            !dcb.fDsrSensitivity,
        "raw: no flow control, no parity checking, no replacement, no abort");
  CheckEqual<DWORD>(dcb.fDtrControl, DTR_CONTROL_ENABLE, "raw: DTR handshake held on");
  CheckEqual<DWORD>(dcb.fRtsControl, RTS_CONTROL_ENABLE, "raw: RTS toggle held on");
  dcb.fDtrControl = DTR_CONTROL_DISABLE;
  dcb.fRtsControl = RTS_CONTROL_DISABLE;
  windows_host::SetDcbRaw(dcb);
  Check(dcb.fDtrControl == DTR_CONTROL_DISABLE && dcb.fRtsControl == RTS_CONTROL_DISABLE,
        "raw: lines that were off stay off");
}

void ReadBack() {
  DCB wanted{};
  windows_host::SetDcbFormat(
      wanted, hw::LineFormat::FromLcr(UART_LCR_WLEN7 | UART_LCR_PARITY | UART_LCR_EPAR, 12));
  DCB took = wanted;
  CheckEqual(windows_host::FormatDifference(wanted, took), std::string(),
             "same format: no difference");
  took.BaudRate = 19200;
  CheckEqual(windows_host::FormatDifference(wanted, took),
             std::string("the port runs 19200 bit/s 7E1 instead of 9600 bit/s 7E1"), "speed");
  took = wanted;
  took.ByteSize = 8;
  took.Parity = NOPARITY;
  CheckEqual(windows_host::FormatDifference(wanted, took),
             std::string("the port runs 9600 bit/s 8N1 instead of 9600 bit/s 7E1"), "framing");
  took = wanted;
  took.StopBits = TWOSTOPBITS;
  Check(!windows_host::FormatDifference(wanted, took).empty(), "stop bits");
}

void Com1Settings() {
  const struct {
    const wchar_t* setting;
    const wchar_t* device;
  } kForms[] = {
      {L"COM5", L"\\\\.\\COM5"},
      {L"COM12", L"\\\\.\\COM12"},
      {L"\\\\.\\COM12", L"\\\\.\\COM12"},
      {L"\\\\?\\COM3", L"\\\\?\\COM3"},
  };
  for (const auto& form : kForms)
    CheckEqual(windows_host::DeviceFromSetting(form.setting), std::wstring(form.device),
               "DT510_COM1=" + windows_host::Narrow(form.setting));
  CheckEqual(windows_host::BuiltComDevice(0), std::wstring(L"\\\\.\\COM1"), "COM1 by default");
  CheckEqual(windows_host::BuiltComDevice(3), std::wstring(L"\\\\.\\COM4"), "COM4");
}

// Wine shares a COM port between programs, so only here can a port in use be shown.
void OpenFailures() {
  const struct {
    DWORD error;
    const char* reason;
  } kFailures[] = {
      {ERROR_FILE_NOT_FOUND, "no such port"},
      {ERROR_PATH_NOT_FOUND, "no such port"},
      {ERROR_ACCESS_DENIED, "in use by another program"},
      {ERROR_SHARING_VIOLATION, "in use by another program"},
      {ERROR_BUSY, "in use by another program"},
  };
  for (const auto& failure : kFailures)
    CheckEqual(windows_host::OpenFailure(failure.error), std::string(failure.reason),
               "open failure " + std::to_string(failure.error));
  const std::string other = windows_host::OpenFailure(ERROR_INVALID_NAME);
  Check(other.starts_with("cannot open: ") && other.size() > 13 && other.back() != '.' &&
            other.back() != '\n',
        "another failure in the system's words: " + other);
}

// The wait for Enter only where the console window would close with the program: its only
// process, and both input and output on it.
void ExplorerWait() {
  const struct {
    windows_host::ConsoleFacts facts;
    bool waits;
    const char* what;
  } kCases[] = {
      {{1, true, true}, true, "started from Explorer"},
      {{2, true, true}, false, "in a shell's console"},
      {{3, true, true}, false, "in a console that a pipeline shares"},
      {{1, true, false}, false, "output redirected"},
      {{1, false, true}, false, "input redirected"},
      {{0, false, false}, false, "no console at all"},
  };
  for (const auto& c : kCases) CheckEqual(windows_host::WaitsForEnter(c.facts), c.waits, c.what);
  // Every end of the program waits there, but those the console made itself.
  const struct {
    uint8_t status;
    bool waits;
  } kEnds[] = {
      {0, true},  {1, true},   {2, true},    {64, true},   {69, true},
      {76, true}, {127, true}, {128, false}, {129, false}, {130, false},
  };
  const windows_host::ConsoleFacts explorer = {1, true, true};
  const windows_host::ConsoleFacts shell = {2, true, true};
  for (const auto& e : kEnds) {
    CheckEqual(windows_host::WaitsAtTheEnd(e.status, explorer), e.waits,
               "Explorer's window at status " + std::to_string(e.status));
    CheckEqual(windows_host::WaitsAtTheEnd(e.status, shell), false,
               "a shell's console at status " + std::to_string(e.status));
  }
  // Here stdout is the harness's pipe.
  const windows_host::ConsoleFacts here = windows_host::ReadConsoleFacts();
  Check(!here.output_is_console && !windows_host::WaitsForEnter(here),
        "a redirected stdout is seen as such");
}

// Each event the handler can be given, as the signal a Linux run would get for it.
void ConsoleEvents() {
  const struct {
    DWORD event;
    const char* name;
    int status;
  } kEvents[] = {
      {CTRL_C_EVENT, "Ctrl-C", 130},           {CTRL_BREAK_EVENT, "Ctrl-Break", 130},
      {CTRL_CLOSE_EVENT, "close", 129},        {CTRL_LOGOFF_EVENT, "log-off", 129},
      {CTRL_SHUTDOWN_EVENT, "shut-down", 129},
  };
  for (const auto& e : kEvents)
    CheckEqual<int>(windows_host::StatusOfConsoleEvent(e.event), e.status,
                    std::string("console event ") + e.name);
}

// What a bounded write of 17 bytes came to: only every byte taken is done; a write cut off or
// ended by a timeout with bytes left over is held output, unless a stop cut it off.
void WriteOutcomes() {
  using hosted_pc::WriteResult;
  const struct {
    DWORD written;
    DWORD failure;
    bool stopped;
    WriteResult result;
    const char* name;
  } kWrites[] = {
      {17, ERROR_SUCCESS, false, WriteResult::kDone, "all taken"},
      {17, ERROR_SUCCESS, true, WriteResult::kDone, "all taken as a stop came"},
      {16, ERROR_SUCCESS, false, WriteResult::kTimedOut, "the port's timeout, part-way"},
      {5, ERROR_IO_INCOMPLETE, false, WriteResult::kTimedOut, "cut off by the bound"},
      {0, ERROR_OPERATION_ABORTED, false, WriteResult::kTimedOut, "cancelled, none taken"},
      {1, ERROR_SEM_TIMEOUT, false, WriteResult::kTimedOut, "the driver's timeout"},
      {5, ERROR_IO_INCOMPLETE, true, WriteResult::kStopped, "cut off by a stop"},
      {0, ERROR_GEN_FAILURE, false, WriteResult::kFailed, "the device failed it"},
  };
  for (const auto& w : kWrites)
    Check(windows_host::WriteOutcome(17, w.written, w.failure, w.stopped) == w.result,
          std::string("write outcome: ") + w.name);
}

}  // namespace

int main() {
  DcbFormats();
  RawLine();
  ReadBack();
  Com1Settings();
  OpenFailures();
  ExplorerWait();
  ConsoleEvents();
  WriteOutcomes();
  std::printf("%d failures\n", failures);
  return failures;
}

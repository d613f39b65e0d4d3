// A Windows COM port standing behind one software UART: it takes the UART's line format, bit
// rate, break and modem lines, and carries the bytes.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "hw/line_format.h"

namespace windows_pc {

class CommPort {
 public:
  CommPort() = default;
  CommPort(const CommPort&) = delete;
  CommPort& operator=(const CommPort&) = delete;
  ~CommPort();

  // Opens the port for this program alone with overlapped I/O, sets it to raw bytes and empties
  // its buffers. On failure false with the reason in `error`.
  bool Open(const std::wstring& device, std::string& error);
  void Close();
  HANDLE Handle() const { return handle_; }
  // DTR and RTS as the port had them when it was opened, as MCR bits: the UART starts from
  // them, so that a run keeps DTR as it was.
  uint8_t ModemControlAtOpen() const { return modem_control_at_open_; }

  // The UART's word length, stop bits, parity and bit rate.
  bool ApplyFormat(const hw::LineFormat& format, std::string& error);
  bool ApplyBreak(bool on, std::string& error);
  // DTR and RTS as the modem control register has them.
  bool ApplyModemControl(uint8_t mcr, std::string& error);

  // One character onto the line; a port that has gone takes it silently.
  void Write(uint8_t byte);

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  HANDLE write_done_ = nullptr;
  DCB dcb_{};  // what the port took last
  uint8_t modem_control_at_open_ = 0;
  uint8_t modem_lines_ = 0;  // the DTR and RTS bits the port holds
  bool break_on_ = false;
  bool under_wine_ = false;
};

}  // namespace windows_pc

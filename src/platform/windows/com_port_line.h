// A serial port of the Windows PC on the COM port wired to it: the hosted PC's line, over
// overlapped I/O on the port's handle.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "platform/hosted/line.h"

namespace windows_pc {

class ComPortLine final : public hosted_pc::Line {
 public:
  explicit ComPortLine(int index) : index_(index) {}
  ComPortLine(const ComPortLine&) = delete;
  ComPortLine& operator=(const ComPortLine&) = delete;
  ~ComPortLine() override;

  // Opens the port for this program alone with overlapped I/O, sets it to raw bytes and
  // empties its buffers.
  bool Open(std::string& error) override;
  void Close() override;
  // The whole format goes to the port at once, then is read back: a driver may take a speed
  // or a format it cannot run and quietly run another.
  bool ApplyFormat(const hw::LineFormat& format, std::string& error) override;
  bool ApplyBreak(bool on, std::string& error) override;
  bool ApplyModemLines(bool dtr, bool rts, std::string& error) override;
  uint8_t ModemControlAtOpen() const override { return modem_control_at_open_; }
  hosted_pc::WriteResult Write(const uint8_t* bytes, size_t count, std::string& error) override;
  ptrdiff_t Read(uint8_t* bytes, size_t size, int timeout_ms) override;
  void Wake() override;
  std::string Name() const override;

 private:
  int index_;  // 0 for COM1
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  HANDLE write_done_ = nullptr;
  HANDLE read_done_ = nullptr;
  HANDLE wake_ = nullptr;  // auto-reset: a wake ends one wait
  DCB dcb_{};              // what the port took last
  uint8_t modem_control_at_open_ = 0;
  uint8_t modem_lines_ = 0;  // the DTR and RTS bits the port holds
  bool break_on_ = false;
  bool under_wine_ = false;
};

}  // namespace windows_pc

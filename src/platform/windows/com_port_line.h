// A serial port of the Windows PC on the COM port wired to it: the hosted PC's line. A read
// takes only what the port's input queue holds and returns at once; a write is overlapped so
// that its bound and a console control event can end the wait for it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "platform/hosted/line.h"

namespace windows_host {

// What a write of `size` bytes came to: `written` of them were taken; `failure` is the error
// the write ended with (ERROR_SUCCESS when it ended by itself, ERROR_IO_INCOMPLETE when it was
// cut off and had not ended yet); `stopped` when a stop cut the wait off.
hosted_pc::WriteResult WriteOutcome(DWORD size, DWORD written, DWORD failure, bool stopped);

class ComPortLine final : public hosted_pc::Line {
 public:
  explicit ComPortLine(size_t index) : index_(index) {}
  ComPortLine(const ComPortLine&) = delete;
  ComPortLine& operator=(const ComPortLine&) = delete;
  ~ComPortLine() override;

  // Opens the port for this program alone, sets it to raw bytes and empties its buffers.
  bool Open(std::string& error) override;
  void Close() override;
  // The whole format goes to the port at once, then is read back: a driver may take a speed
  // or a format it cannot run and quietly run another.
  bool ApplyFormat(const hw::LineFormat& format, std::string& error) override;
  bool ApplyBreak(bool on, std::string& error) override;
  bool ApplyModemLines(bool dtr, bool rts, std::string& error) override;
  uint8_t ModemControlAtOpen() const override { return modem_control_at_open_; }
  hosted_pc::WriteResult Write(const uint8_t* bytes, size_t count, std::string& error) override;
  hosted_pc::WriteResult Drain(std::string& error) override;
  ptrdiff_t Read(uint8_t* bytes, size_t size) override;
  std::string Name() const override;

 private:
  size_t index_;  // 0 for COM1
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  // The write in progress: a write cut off by its bound or a stop may end after Write()
  // returned, so its OVERLAPPED outlives the call.
  OVERLAPPED write_{};
  OVERLAPPED read_{};
  DCB dcb_{};  // what the port took last
  uint8_t modem_control_at_open_ = 0;
  uint8_t modem_lines_ = 0;  // the DTR and RTS bits the port holds
  bool break_on_ = false;
  bool under_wine_ = false;
};

}  // namespace windows_host

// A serial port of the Linux PC on the host tty wired to it: the hosted PC's line, over a
// linux_io::TtyLine. A wait for the device (room to write, the output to drain) ends early on
// an ending signal.
#pragma once

#include <string>

#include "linux_io/tty_line.h"
#include "platform/hosted/line.h"

namespace linux_host {

class TtyComLine final : public hosted_pc::Line {
 public:
  explicit TtyComLine(size_t index) : index_(index) {}

  bool Open(std::string& error) override;
  void Close() override;
  bool ApplyFormat(const hw::LineFormat& format, std::string& error) override;
  bool ApplyBreak(bool on, std::string& error) override;
  bool ApplyModemLines(bool dtr, bool rts, std::string& error) override;
  uint8_t ModemControlAtOpen() const override;
  hosted_pc::WriteResult Write(const uint8_t* bytes, size_t count, std::string& error) override;
  hosted_pc::WriteResult Drain(std::string& error) override;
  ptrdiff_t Read(uint8_t* bytes, size_t size) override;
  std::string Name() const override;

 private:
  size_t index_;  // 0 for COM1
  linux_io::TtyLine tty_;
};

}  // namespace linux_host

// The host's side of one serial port, as a character device meets a UART: the hosted PC drives
// the UART model and reaches the device behind it only through these operations. Each host
// implements them once; the PC never knows what is behind them. None of them waits for a byte
// to arrive: the PC reads what the device holds when it chooses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "hw/line_format.h"

namespace hosted_pc {

// A byte the device does not take within this bound is a device failure, on every host: its
// output is held (flow control, a driver that stalls), and the request would never go out. A
// request the device took but does not send within it is the same failure.
inline constexpr int kWriteBoundMs = 2000;

// What a host's driver holds of received bytes between two reads, at the least: a Linux tty's
// 4 KB, a Windows port's input queue. The PC reads at most this much at once.
inline constexpr size_t kLineBufferBytes = 4096;

enum class WriteResult {
  kDone,      // every byte was taken (a drain: every byte has left)
  kTimedOut,  // a byte was not taken (a drain: the bytes did not leave) within kWriteBoundMs
  kStopped,   // a stop of the host (a signal, a console event) arrived meanwhile
  kFailed,    // the device failed it; the reason is in `error`
};

class Line {
 public:
  virtual ~Line() = default;

  // Opens the device for this program alone, sets it to raw bytes and empties it. On failure
  // false with the reason in `error` ("no such device", "in use by another program", ...).
  virtual bool Open(std::string& error) = 0;
  // Releases the device; nothing when it is not open.
  virtual void Close() = 0;

  // Word length, parity, stop bits and bit rate; one the device does not take is a failure.
  virtual bool ApplyFormat(const hw::LineFormat& format, std::string& error) = 0;
  virtual bool ApplyBreak(bool on, std::string& error) = 0;
  virtual bool ApplyModemLines(bool dtr, bool rts, std::string& error) = 0;
  // DTR and RTS as the device had them when it was opened, as MCR's bits.
  virtual uint8_t ModemControlAtOpen() const = 0;

  // Sends `count` bytes in order, each taken within kWriteBoundMs.
  virtual WriteResult Write(const uint8_t* bytes, size_t count, std::string& error) = 0;
  // Waits until every byte written has left the device, within kWriteBoundMs.
  virtual WriteResult Drain(std::string& error) = 0;
  // Takes what has arrived, up to `size` bytes, without waiting. Returns the count, 0 for
  // none, -1 when the line is gone (the device unplugged, a pty's far end closed).
  virtual ptrdiff_t Read(uint8_t* bytes, size_t size) = 0;

  // The device's name, for a line that says why it failed: terminal-safe, as the response
  // echo shows bytes.
  virtual std::string Name() const = 0;
};

}  // namespace hosted_pc

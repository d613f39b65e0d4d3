// What a host (Linux, Windows) gives the hosted program: what only it has. The hosted program
// owns the rest: the command line, the console's policy, the PC and the run's end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/hosted/coverage.h"
#include "platform/hosted/line.h"

namespace hosted_pc {

// The host's own words in the help and the usage error.
struct HostTexts {
  // Status 2's reasons, after "  2      ", each line ended by '\n'.
  const char* device_failures;
  // The status lines of the stops (signals, console events).
  const char* stop_statuses;
  // The help's lines on wiring COM1 to another device.
  const char* another_device;
  // The usage error's last words: "for another device set ...".
  const char* another_device_usage;
};

enum class ConsoleResult {
  kWritten,     // every byte went out
  kReaderGone,  // the reader went away (a closed pipe): the run ends quietly
  kFailed,      // a full disk, a broken redirection, no stdout: the reason is given
};

class Host {
 public:
  virtual const HostTexts& Texts() const = 0;
  // Takes COM1's device from DT510_COM1 when it is set. False, with a one-line reason, for a
  // value no device can have.
  virtual bool WireCom1(std::string& error) = 0;
  // COM1's device now and without DT510_COM1, terminal-safe; whether DT510_COM1 chose it.
  virtual std::string Com1Device() const = 0;
  virtual std::string BuiltCom1Device() const = 0;
  virtual bool Com1FromEnvironment() const = 0;

  // Writes `bytes` to stdout as they are, waiting while stdout is full; a stop that arrives
  // meanwhile ends the run.
  virtual ConsoleResult WriteStdout(std::string_view bytes, std::string& reason) = 0;
  // How stdout's text lines end ("\n", "\r\n"): for the help and the version.
  virtual std::string_view TextLineEnd() const = 0;

  // Makes the stops (signals, console events) end the run from the main flow.
  virtual void InstallStops() = 0;
  // The line behind serial port `index`, 0 for COM1. The PC opens it at its UART's first
  // access and closes it at the end.
  virtual Line& LineAt(size_t index) = 0;
  // Ends the run here when a stop is pending.
  virtual void EndOnPendingStop() = 0;
  // Sleeps `ms` milliseconds by the host's clock, or until a stop arrives.
  virtual void Sleep(uint16_t ms) = 0;
  // Ends the process; every line is closed by then. _Exit runs no exit handlers: a coverage
  // build writes its counts first.
  [[noreturn]] void Exit(uint8_t status) {
    BeforeExit(status);
    WriteCoverage();
    std::_Exit(status);
  }
  // What the host does right before the process ends with `status`.
  virtual void BeforeExit(uint8_t status) = 0;

 protected:
  ~Host() = default;
};

}  // namespace hosted_pc

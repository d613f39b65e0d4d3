/*
 * Puts the Windows functions for wiring, console, stops and delay behind the hosted_pc::Host
 * interface, mostly by plain forwarding. One static object owns the four serial lines and is
 * handed out by reference, so callers share the same port state. WireCom1 has to run before the
 * device name is asked for, or a port set in DT510_COM1 is not seen.
 */
#include "platform/windows/host.h"

#include <array>

#include "platform/windows/com_devices.h"
#include "platform/windows/com_port_line.h"
#include "platform/windows/console.h"
#include "platform/windows/console_control.h"
#include "platform/windows/explorer_console.h"
#include "platform/windows/sleep.h"
#include "platform/windows/win_error.h"
#include "record/printable.h"

namespace windows_host {

namespace {

constexpr hosted_pc::HostTexts kTexts = {
    "COM1's port could not be used: missing, in use, not a serial port, refusing the\n"
    "         line format or the speed, or taking no byte within 2 s; or DT510_COM1 is empty\n",
    "  130    Ctrl-C or Ctrl-Break (129: the console closed), after releasing the port\n",
    "For another port set DT510_COM1, e.g. set DT510_COM1=COM5 before dt510 (Device Manager\n"
    "lists the port's number under Ports (COM & LPT))\n",
    "for another port set DT510_COM1=COMn",
};

class WindowsHost final : public hosted_pc::Host {
 public:
  const hosted_pc::HostTexts& Texts() const override { return kTexts; }
  bool WireCom1(std::string& error) override { return WireCom1FromEnvironment(error); }
  std::string Com1Device() const override {
    return record::PrintableWindowsName(Narrow(ComDevice(0)));
  }
  std::string BuiltCom1Device() const override {
    return record::PrintableWindowsName(Narrow(BuiltComDevice(0)));
  }
  // The namespace must be spelled out: the bare name would find this member and call itself
  // without end. The same holds for the other forwarders that share a name with their target.
  bool Com1FromEnvironment() const override { return windows_host::Com1FromEnvironment(); }
  // WriteStdout sends bytes through WriteFile, which adds no carriage return, so text has to bring
  // its own.
  std::string_view TextLineEnd() const override { return "\r\n"; }
  // Call this on the main thread: the handler later cancels blocking I/O of whichever thread
  // installed it.
  void InstallStops() override { InstallConsoleControl(); }
  // The index is not checked; it must be 0 to 3, with 0 for COM1.
  hosted_pc::Line& LineAt(size_t index) override { return lines_[index]; }
  void EndOnPendingStop() override { windows_host::EndOnPendingStop(); }
  void BeforeExit(uint8_t status) override { WaitAtTheEnd(status); }
  hosted_pc::ConsoleResult WriteStdout(std::string_view bytes, std::string& reason) override {
    return windows_host::WriteStdout(bytes, reason);
  }
  void Sleep(uint16_t ms) override { windows_host::Sleep(ms); }

 private:
  // ComPortLine has no default constructor and cannot be copied, so each element is built in place
  // with its own index.
  std::array<ComPortLine, 4> lines_ = {ComPortLine(0), ComPortLine(1), ComPortLine(2),
                                       ComPortLine(3)};
};

WindowsHost host;

}  // namespace

hosted_pc::Host& TheHost() {
  return host;
}

}  // namespace windows_host

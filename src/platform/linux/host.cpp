/*
 * Adapts Linux to the hosted program's Host interface: calls are forwarded to the signal, sleep,
 * console and device-name functions, and serial traffic goes through four tty lines held here.
 * InstallStops opens the wake pipe that Sleep and a blocked WriteStdout poll, so it must run
 * before a signal can cut either short.
 */
#include "platform/linux/host.h"

#include <array>

#include "platform/linux/com_devices.h"
#include "platform/linux/console.h"
#include "platform/linux/signals.h"
#include "platform/linux/sleep.h"
#include "platform/linux/tty_com_line.h"
#include "record/printable.h"

namespace linux_host {

namespace {

constexpr hosted_pc::HostTexts kTexts = {
    "COM1's device could not be used: missing, in use, not permitted, not a tty,\n"
    "         refusing the line format or the speed, or taking no byte within 2 s; or\n"
    "         DT510_COM1 is empty\n",
    "  128+N  ended by signal N (130 SIGINT, 143 SIGTERM), after releasing the port\n",
    "For another device set DT510_COM1, e.g. DT510_COM1=/dev/ttyUSB0 dt510\n",
    "for another device set DT510_COM1=PATH",
};

class LinuxHost final : public hosted_pc::Host {
 public:
  const hosted_pc::HostTexts& Texts() const override { return kTexts; }
  bool WireCom1(std::string& error) override { return WireCom1FromEnvironment(error); }
  std::string Com1Device() const override { return record::Printable(ComDevice(0)); }
  std::string BuiltCom1Device() const override { return record::Printable(BuiltComDevice(0)); }
  // The qualifier is needed here and in the forwarders below: the bare name would find this member
  // and recurse without end.
  bool Com1FromEnvironment() const override { return linux_host::Com1FromEnvironment(); }
  std::string_view TextLineEnd() const override { return "\n"; }
  void InstallStops() override { InstallSignals(); }
  // Unchecked: `index` must be 0 to 3, with 0 for COM1.
  hosted_pc::Line& LineAt(size_t index) override { return lines_[index]; }
  void EndOnPendingStop() override { linux_host::EndOnPendingStop(); }
  hosted_pc::ConsoleResult WriteStdout(std::string_view bytes, std::string& reason) override {
    return linux_host::WriteStdout(bytes, reason);
  }
  void Sleep(uint16_t ms) override { linux_host::Sleep(ms); }
  void BeforeExit(uint8_t) override {}

 private:
  std::array<TtyComLine, 4> lines_ = {TtyComLine(0), TtyComLine(1), TtyComLine(2), TtyComLine(3)};
};

LinuxHost host;

}  // namespace

hosted_pc::Host& TheHost() {
  // Every call returns the same object, so callers share its lines and their open state.
  return host;
}

}  // namespace linux_host

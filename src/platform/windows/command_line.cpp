/*
 * Supplies the Windows wording for the command-line handler in hosted_pc, which gets the wiring
 * callback, the exit status table and a hint in one brace list; its result is returned unchanged.
 * The wiring text is made when the callback runs, so DT510_COM1 must have been read by then for
 * the right port to be named.
 */
#include "platform/windows/command_line.h"

#include <cstdio>

#include "platform/hosted/command_line.h"
#include "platform/windows/com_devices.h"
#include "platform/windows/win_error.h"
#include "record/printable.h"

namespace windows_pc {

namespace {

constexpr char kStatuses[] =
    "Exit status:\n"
    "  0      a complete run, whatever the meter answered\n"
    "  1      stdout could not be written: the report, the record, the help\n"
    "  2      COM1's port could not be used: missing, in use, not a serial port, refusing the\n"
    "         line format or the speed, or taking no byte within 2 s; or DT510_COM1 is empty\n"
    "  64     a usage error\n"
    "  69     with --check: no reply from the meter within 500 ms\n"
    "  76     with --check: a reply that is not the meter's valid answer\n"
    "  130    Ctrl-C or Ctrl-Break (129: the console closed), after releasing the port\n";

// The error is tested first because a failed wiring leaves the stored device empty, and the last
// branch would then claim that DT510_COM1 is not set. `com1_error` is dereferenced at once: it may
// be empty but not null.
void PrintWiring(const char* com1_error) {
  if (com1_error[0] != '\0') {
    std::printf("COM1 cannot be wired: %s.\n", com1_error);
  } else if (Com1FromEnvironment()) {
    // BuiltComDevice ignores the setting: with DT510_COM1=COM5 the names looked up are \\.\COM5
    // and then \\.\COM1.
    std::printf("COM1 is wired to %s (from DT510_COM1; without it, %s).\n",
                record::PrintableWindowsName(Narrow(ComDevice(0))).c_str(),
                record::PrintableWindowsName(Narrow(BuiltComDevice(0))).c_str());
  } else {
    std::printf("COM1 is wired to %s (DT510_COM1 is not set).\n",
                record::PrintableWindowsName(Narrow(ComDevice(0))).c_str());
  }
  std::fputs(
      "For another port set DT510_COM1, e.g. set DT510_COM1=COM5 before dt510 (Device Manager\n"
      "lists the port's number under Ports (COM & LPT))\n\n",
      stdout);
}

}  // namespace

int HandleCommandLine(int argc, char** argv, const char* com1_error, record::Options& output) {
  return hosted_pc::HandleCommandLine(
      argc, argv, com1_error, {PrintWiring, kStatuses, "for another port set DT510_COM1=COMn"},
      output);
}

}  // namespace windows_pc

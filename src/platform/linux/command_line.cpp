/*
 * Gives the shared command-line handling its Linux wording: how COM1 is wired, the exit statuses
 * and a hint on changing the device.
 */
#include "platform/linux/command_line.h"

#include <cstdio>

#include "platform/hosted/command_line.h"
#include "platform/linux/com_devices.h"
#include "record/printable.h"

namespace linux_pc {

namespace {

// The signal rows are sums: SIGINT is 2, giving 130, and SIGTERM is 15, giving 143.
constexpr char kStatuses[] =
    "Exit status:\n"
    "  0      a complete run, whatever the meter answered\n"
    "  1      stdout could not be written: the report, the record, the help\n"
    "  2      COM1's device could not be used: missing, in use, not permitted, not a tty,\n"
    "         refusing the line format or the speed, or taking no byte within 2 s; or\n"
    "         DT510_COM1 is empty\n"
    "  64     a usage error\n"
    "  69     with --check: no reply from the meter within 500 ms\n"
    "  76     with --check: a reply that is not the meter's valid answer\n"
    "  128+N  ended by signal N (130 SIGINT, 143 SIGTERM), after releasing the port\n";

void PrintWiring(const char* com1_error) {
  // The error is tested first because a refused path is not stored: Com1FromEnvironment() is then
  // false, and the last branch would say the variable is not set.
  if (com1_error[0] != '\0') {
    std::printf("COM1 cannot be wired: %s.\n", com1_error);
  } else if (Com1FromEnvironment()) {
    // The strings from Printable are temporaries that live until the whole printf call ends, so
    // their c_str() pointers hold while it prints.
    std::printf("COM1 is wired to %s (from %s; without it, %s).\n",
                record::Printable(ComDevicePath(0)).c_str(), kCom1Variable,
                record::Printable(BuiltComDevicePath(0)).c_str());
  } else {
    std::printf("COM1 is wired to %s (%s is not set).\n",
                record::Printable(ComDevicePath(0)).c_str(), kCom1Variable);
  }
  std::printf("For another device set %s, e.g. %s=/dev/ttyUSB0 dt510\n\n", kCom1Variable,
              kCom1Variable);
}

}  // namespace

int HandleCommandLine(int argc, char** argv, const char* com1_error, record::Options& output) {
  return hosted_pc::HandleCommandLine(
      argc, argv, com1_error, {PrintWiring, kStatuses, "for another device set DT510_COM1=PATH"},
      output);
}

}  // namespace linux_pc

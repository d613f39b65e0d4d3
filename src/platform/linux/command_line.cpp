#include "platform/linux/command_line.h"

#include <sysexits.h>

#include <cstdio>
#include <string_view>

#include "platform/linux/com_devices.h"

namespace linux_pc {

namespace {

constexpr char kAbout[] =
    "usage: dt510 [--help | --version]\n"
    "Takes one reading from a DATCON DT510 power meter on COM1: a Modbus ASCII read of holding\n"
    "registers 40101 to 40106 from slave 1 at 9600 bit/s 7E1, printed on stdout with the\n"
    "power, voltage, current and power factor. The program takes no other arguments.\n\n";

constexpr char kStatuses[] =
    "Exit status:\n"
    "  0      a complete run, whatever the meter answered\n"
    "  1      a report line could not be written\n"
    "  2      COM1's device could not be used: missing, in use, not permitted, not a tty,\n"
    "         refusing the line format or the speed; or DT510_COM1 is empty\n"
    "  64     a usage error\n"
    "  128+N  ended by signal N (130 SIGINT, 143 SIGTERM), after releasing the port\n";

void PrintHelp(const char* com1_error) {
  std::fputs(kAbout, stdout);
  if (com1_error[0] != '\0') {
    std::printf("COM1 cannot be wired: %s.\n", com1_error);
  } else if (Com1FromEnvironment()) {
    std::printf("COM1 is wired to %s (from %s; without it, %s).\n", ComDevicePath(0), kCom1Variable,
                BuiltComDevicePath(0));
  } else {
    std::printf("COM1 is wired to %s (%s is not set).\n", ComDevicePath(0), kCom1Variable);
  }
  std::printf("For another device set %s, e.g. %s=/dev/ttyUSB0 dt510\n\n", kCom1Variable,
              kCom1Variable);
  std::fputs(kStatuses, stdout);
}

}  // namespace

int HandleCommandLine(int argc, char** argv, const char* com1_error) {
  if (argc <= 1) return -1;
  const std::string_view first = argv[1];
  if (argc == 2 && first == "--help") {
    PrintHelp(com1_error);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (argc == 2 && first == "--version") {
    std::puts("dt510 " DT510_VERSION);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  const char* given = argc == 2 || (first != "--help" && first != "--version") ? argv[1] : argv[2];
  std::fprintf(stderr,
               "dt510: unexpected argument '%s': the program takes no arguments (only --help or "
               "--version); for another device set %s=PATH\n",
               given, kCom1Variable);
  return EX_USAGE;
}

}  // namespace linux_pc

#include "platform/windows/command_line.h"

#include <cstdio>
#include <string_view>

#include "platform/windows/com_ports.h"
#include "platform/windows/win_error.h"

namespace windows_pc {

namespace {

constexpr int kExitUsage = 64;  // EX_USAGE, as on the other machines

constexpr char kAbout[] =
    "usage: dt510 [--help | --version]\n"
    "Takes one reading from a DATCON DT510 power meter on COM1: a Modbus ASCII read of holding\n"
    "registers 40101 to 40106 from slave 1 at 9600 bit/s 7E1, printed on stdout with the\n"
    "power, voltage, current and power factor. The program takes no other arguments.\n\n";

constexpr char kStatuses[] =
    "Exit status:\n"
    "  0      a complete run, whatever the meter answered\n"
    "  1      a report line could not be written\n"
    "  2      COM1's port could not be used: missing, in use, not a serial port, refusing the\n"
    "         line format or the speed; or DT510_COM1 is empty\n"
    "  64     a usage error\n"
    "  130    Ctrl-C or Ctrl-Break (129: the console closed), after releasing the port\n";

void PrintHelp(const char* com1_error) {
  std::fputs(kAbout, stdout);
  if (com1_error[0] != '\0') {
    std::printf("COM1 cannot be wired: %s.\n", com1_error);
  } else if (Com1FromEnvironment()) {
    std::printf("COM1 is wired to %s (from DT510_COM1; without it, %s).\n",
                Narrow(ComDevice(0)).c_str(), Narrow(BuiltComDevice(0)).c_str());
  } else {
    std::printf("COM1 is wired to %s (DT510_COM1 is not set).\n", Narrow(ComDevice(0)).c_str());
  }
  std::fputs(
      "For another port set DT510_COM1, e.g. set DT510_COM1=COM5 before dt510 (Device Manager\n"
      "lists the port's number under Ports (COM & LPT))\n\n",
      stdout);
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
               "--version); for another port set DT510_COM1=COMn\n",
               given);
  return kExitUsage;
}

}  // namespace windows_pc

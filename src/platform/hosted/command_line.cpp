#include "platform/hosted/command_line.h"

#include <cstdio>
#include <string_view>

namespace hosted_pc {

namespace {

constexpr int kExitUsage = 64;  // EX_USAGE of <sysexits.h>

constexpr char kAbout[] =
    "usage: dt510 [--help | --version]\n"
    "Takes one reading from a DATCON DT510 power meter on COM1: a Modbus ASCII read of holding\n"
    "registers 40101 to 40106 from slave 1 at 9600 bit/s 7E1, printed on stdout with the\n"
    "power, voltage, current and power factor. The program takes no other arguments.\n\n";

}  // namespace

int HandleCommandLine(int argc, char** argv, const char* com1_error,
                      const CommandLineTexts& texts) {
  if (argc <= 1) return -1;
  const std::string_view first = argv[1];
  if (argc == 2 && first == "--help") {
    std::fputs(kAbout, stdout);
    texts.print_wiring(com1_error);
    std::fputs(texts.statuses, stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (argc == 2 && first == "--version") {
    std::puts("dt510 " DT510_VERSION);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  const char* given = argc == 2 || (first != "--help" && first != "--version") ? argv[1] : argv[2];
  std::fprintf(stderr,
               "dt510: unexpected argument '%s': the program takes no arguments (only --help or "
               "--version); %s\n",
               given, texts.another_device);
  return kExitUsage;
}

}  // namespace hosted_pc

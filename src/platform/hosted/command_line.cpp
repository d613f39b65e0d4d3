#include "platform/hosted/command_line.h"

#include <cstdio>

#include "platform/hosted/run_options.h"

namespace hosted_pc {

namespace {

constexpr int kExitUsage = 64;  // EX_USAGE of <sysexits.h>
constexpr int kExitHelpNotWritten = 1;

constexpr char kAbout[] =
    "usage: dt510 [--check] [--format=json|csv] [--no-header]\n"
    "       dt510 -h | --help | -V | --version\n"
    "Takes one reading from a DATCON DT510 power meter on COM1: a Modbus ASCII read of holding\n"
    "registers 40101 to 40106 from slave 1 at 9600 bit/s 7E1, printed on stdout with the\n"
    "power, voltage, current and power factor.\n"
    "  --check        end with 69 when no byte of a reply came within 500 ms, with 76 when\n"
    "                 the reply was not the meter's valid answer, and say why on stderr;\n"
    "                 stdout is the same as without it\n"
    "  --format=json  one JSON object on one line instead of the report\n"
    "  --format=csv   a CSV header line and one record instead of the report\n"
    "  --no-header    no CSV header line, for appending to a log\n"
    "  -h, --help     show this help\n"
    "  -V, --version  show the version\n\n";

// Help and version are whole only when stdout took every byte.
int Written() {
  return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : kExitHelpNotWritten;
}

}  // namespace

int HandleCommandLine(int argc, char** argv, const char* com1_error, const CommandLineTexts& texts,
                      record::Options& output) {
  const RunOptions options = ParseRunOptions(argc, argv);
  switch (options.action) {
    case Action::kRun:
      output = options.output;
      return -1;
    case Action::kHelp:
      std::fputs(kAbout, stdout);
      texts.print_wiring(com1_error);
      std::fputs(texts.statuses, stdout);
      return Written();
    case Action::kVersion:
      std::fputs("dt510 " DT510_VERSION "\n", stdout);
      return Written();
    case Action::kUsageError:
      break;
  }
  std::fprintf(stderr,
               "dt510: %s: the run takes only --check, --format=json|csv and --no-header, or "
               "-h or -V alone; %s\n",
               options.error.c_str(), texts.another_device);
  return kExitUsage;
}

}  // namespace hosted_pc

#include "platform/hosted/command_line.h"

#include <errno.h>

#include <cstdio>
#include <cstring>

#include "options/output_options.h"
#include "platform/hosted/run_options.h"
#include "program/exit_status.h"
#include "program/version.h"

namespace hosted_pc {

namespace {

constexpr char kAbout[] =
    "usage: dt510 [--check] [--format=json|csv] [--no-header]\n"
    "       dt510 -h | --help | -V | --version\n"
    "Takes one reading from a DATCON DT510 power meter on COM1: a Modbus ASCII read of holding\n"
    "registers 40101 to 40106 from slave 1 at 9600 bit/s 7E1, printed on stdout with the\n"
    "power, voltage, current and power factor.\n"
    "  --check        end with 69 when no byte of a reply came within 500 ms, with 76 when\n"
    "                 the reply was not the meter's valid answer, and say why on stderr;\n"
    "                 stdout is the same as without it\n";

// Help and version are whole only when stdout took every byte; when it did not, one line says
// why, unless the reader went away.
int Written(const char* what) {
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return ExitOk;
  if (errno != EPIPE)
    std::fprintf(stderr, "dt510: cannot write the %s: %s\n", what, std::strerror(errno));
  return ExitConsoleFailed;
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
      std::fputs(cli::kOutputFormatHelp, stdout);
      std::fputs("  -h, --help     show this help\n  -V, --version  show the version\n\n", stdout);
      texts.print_wiring(com1_error);
      std::fputs(texts.statuses, stdout);
      return Written("help");
    case Action::kVersion:
      std::fputs("dt510 " DT510_VERSION "\n", stdout);
      return Written("version");
    case Action::kUsageError:
      break;
  }
  std::fprintf(stderr,
               "dt510: %s: the run takes only --check, --format=json|csv and --no-header, or "
               "-h or -V alone; %s\n",
               options.error.c_str(), texts.another_device);
  return ExitUsage;
}

}  // namespace hosted_pc

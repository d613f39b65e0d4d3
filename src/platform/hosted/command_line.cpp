/*
 * Answers help, version and usage errors on the spot and hands a run back to the caller with its
 * output options. Help text is put together from fixed parts, COM1's present wiring and the host's
 * own lines, and goes to stdout through ConsoleWriteText, so ConsoleStartup has to come first. A
 * usage error goes straight to stderr and does not need it.
 */
#include "platform/hosted/command_line.h"

#include <cstdio>

#include "options/output_options.h"
#include "platform/hosted/console.h"
#include "platform/hosted/run_options.h"
#include "program/exit_status.h"
#include "program/version.h"

namespace hosted_pc {

namespace {

// Stops in the middle of the option list: Help appends the output format options and then -h and
// -V.
constexpr char kAbout[] =
    "usage: dt510 [--check] [--format=json|csv] [--no-header]\n"
    "       dt510 -h | --help | -V | --version\n"
    "Takes one reading from a DATCON DT510 power meter on COM1: a Modbus ASCII read of holding\n"
    "registers 40101 to 40106 from slave 1 at 9600 bit/s 7E1, printed on stdout with the\n"
    "power, voltage, current and power factor.\n"
    "  --check        end with 69 when no byte of a reply came within 500 ms, with 76 when\n"
    "                 the reply was not the meter's valid answer, and say why on stderr;\n"
    "                 stdout is the same as without it\n";

std::string Help(const Host& host, const std::string& com1_error) {
  std::string help = std::string(kAbout) + cli::kOutputFormatHelp +
                     "  -h, --help     show this help\n"
                     "  -V, --version  show the version\n\n";
  // Tested before the wired cases, so that a DT510_COM1 that cannot be used is reported with its
  // reason and no device is named as wired.
  if (!com1_error.empty()) {
    help += "COM1 cannot be wired: " + com1_error + ".\n";
  } else if (host.Com1FromEnvironment()) {
    help += "COM1 is wired to " + host.Com1Device() + " (from DT510_COM1; without it, " +
            host.BuiltCom1Device() + ").\n";
  } else {
    help += "COM1 is wired to " + host.Com1Device() + " (DT510_COM1 is not set).\n";
  }
  const HostTexts& texts = host.Texts();
  // No line end is added after the host's pieces: if device_failures lacked its last '\n', the
  // line for 64 would run on from it.
  return help + texts.another_device +
         "\n"
         "Exit status:\n"
         "  0      a complete run, whatever the meter answered\n"
         "  1      stdout could not be written: the report, the record, the help\n"
         "  2      " +
         texts.device_failures +
         "  64     a usage error\n"
         "  69     with --check: no reply from the meter within 500 ms\n"
         "  76     with --check: a reply that is not the meter's valid answer\n" +
         texts.stop_statuses;
}

}  // namespace

std::optional<uint8_t> HandleCommandLine(int argc, char** argv, const Host& host,
                                         const std::string& com1_error, record::Options& output) {
  const RunOptions options = ParseRunOptions(argc, argv);
  switch (options.action) {
    case Action::kRun:
      // The other actions leave `output` as it was. A run returns none even when com1_error is
      // set, so acting on that error is left to the caller.
      output = options.output;
      return std::nullopt;
    case Action::kHelp:
      // Help that stdout did not take ends with ExitConsoleFailed, also when the reader merely
      // went away.
      return ConsoleWriteText("help", Help(host, com1_error)) ? ExitOk : ExitConsoleFailed;
    case Action::kVersion:
      return ConsoleWriteText("version", "dt510 " DT510_VERSION "\n") ? ExitOk : ExitConsoleFailed;
    case Action::kUsageError:
      break;
  }
  std::fprintf(stderr,
               "dt510: %s: the run takes only --check, --format=json|csv and --no-header, or "
               "-h or -V alone; %s\n",
               options.error.c_str(), host.Texts().another_device_usage);
  return ExitUsage;
}

}  // namespace hosted_pc

#include "platform/hosted/program.h"

#include <cstdio>
#include <string>

#include "core/seam.h"
#include "platform/hosted/command_line.h"
#include "platform/hosted/console.h"
#include "platform/hosted/hosted_pc.h"
#include "platform/hosted/reading.h"

namespace hosted_pc {

void RunProgram(int argc, char** argv, Host& host) {
  ConsoleStartup(host);
  std::string com1_error;
  host.WireCom1(com1_error);
  record::Options output;
  if (const auto status = HandleCommandLine(argc, argv, host, com1_error, output))
    host.Exit(*status);
  if (!com1_error.empty()) {
    std::fprintf(stderr, "dt510: %s\n", com1_error.c_str());
    host.Exit(ExitDeviceFailed);
  }
  ReadingStartup(output);
  PcStartup(host);
  // A fresh process's module state is already the zeroed .bss that ProgramStartup() would
  // make it; zeroing it again would only touch its pages (the 20 KB register image).
  // The run ends in EndProcess: the PC releases its lines, then the record is written.
  MeasurementRun();
}

}  // namespace hosted_pc

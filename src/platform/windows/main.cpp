// dt510 on Windows: the measurement run on the software PC whose serial ports are Windows COM
// ports. COM1 is \\.\COM1, or the port that DT510_COM1 names.
#include <cstdio>
#include <string>

#include "core/seam.h"
#include "platform/hosted/reading.h"
#include "platform/windows/com_devices.h"
#include "platform/windows/command_line.h"
#include "platform/windows/explorer_console.h"
#include "platform/windows/host.h"

int main(int argc, char** argv) {
  std::string com1_error;
  windows_pc::WireCom1FromEnvironment(com1_error);
  record::Options output;
  if (const int status = windows_pc::HandleCommandLine(argc, argv, com1_error.c_str(), output);
      status >= 0)
    return status;
  if (!com1_error.empty()) {
    std::fprintf(stderr, "dt510: %s\n", com1_error.c_str());
    windows_pc::WaitAtTheEnd(ExitDeviceFailed);
    return ExitDeviceFailed;
  }
  hosted_pc::ReadingStartup(output);
  windows_pc::MachineStartup();
  ProgramStartup();
  MeasurementRun();
}

// dt510 on Linux: the measurement run on the software PC whose serial ports are host ttys.
#include <cstdio>
#include <string>

#include "core/seam.h"
#include "linux_io/write_signals.h"
#include "platform/hosted/reading.h"
#include "platform/linux/com_devices.h"
#include "platform/linux/command_line.h"
#include "platform/linux/host.h"
#include "platform/linux/standard_streams.h"

int main(int argc, char** argv) {
  linux_io::IgnoreWriteSignals();
  linux_pc::ReopenClosedStandardStreams();
  std::string com1_error;
  linux_pc::WireCom1FromEnvironment(com1_error);
  record::Options output;
  if (const int status = linux_pc::HandleCommandLine(argc, argv, com1_error.c_str(), output);
      status >= 0)
    return status;
  if (!com1_error.empty()) {
    std::fprintf(stderr, "dt510: %s\n", com1_error.c_str());
    return ExitDeviceFailed;
  }
  hosted_pc::ReadingStartup(output);
  linux_pc::MachineStartup();
  ProgramStartup();
  MeasurementRun();
}

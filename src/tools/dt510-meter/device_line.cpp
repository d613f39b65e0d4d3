// An existing tty: a serial port wired to dt510's port, or one side of a pty pair.
#include <cstdio>
#include <string>

#include "linux_io/tty_line.h"
#include "tools/dt510-meter/lines.h"
#include "tools/dt510-meter/serve.h"

namespace meter_tool {

int ServeDevice(const Options& options, uint64_t deadline_us) {
  const char* path = options.path.c_str();
  meter::Meter meter = MakeMeter(options);
  linux_io::TtyLine line;
  std::string error;
  if (!line.Open(options.path, error) || !line.SetFormat(meter.LineFormat(), error)) {
    std::fprintf(stderr, "dt510-meter: %s: %s\n", path, error.c_str());
    return ExitLineFailed;
  }
  AnnounceReady(options.path);
  const ServeEnd end = Serve(line.Fd(), Peer::kDevice, meter, deadline_us);
  line.Close();
  if (end == ServeEnd::kPeerGone || end == ServeEnd::kFailed) {
    std::fprintf(stderr, "dt510-meter: %s went away\n", path);
    return ExitLineFailed;
  }
  return ExitOk;
}

}  // namespace meter_tool

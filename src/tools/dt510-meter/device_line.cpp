// An existing tty: a serial port wired to dt510's port, or one side of a pty pair.
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "host/standard_speed.h"
#include "tools/dt510-meter/lines.h"
#include "tools/dt510-meter/serve.h"

namespace meter_tool {

void SetRawLine(int fd, const meter::LineFormat& line) {
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) return;
  cfmakeraw(&tio);
  tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | PARODD | CRTSCTS | HUPCL);
  tio.c_cflag |= CLOCAL | CREAD;
  tio.c_cflag |= line.data_bits == 7   ? CS7
                 : line.data_bits == 6 ? CS6
                 : line.data_bits == 5 ? CS5
                                       : CS8;
  if (line.stop_bits == 2) tio.c_cflag |= CSTOPB;
  if (line.parity != 'N') tio.c_cflag |= PARENB;
  if (line.parity == 'O') tio.c_cflag |= PARODD;
  tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK | ISTRIP | IGNPAR | PARMRK);
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;
  cfsetispeed(&tio, host::StandardSpeed(line.baud));
  cfsetospeed(&tio, host::StandardSpeed(line.baud));
  // A pty refuses character sizes and parity on some kernels; it carries bytes all the same.
  if (tcsetattr(fd, TCSANOW, &tio) != 0) {
    tio.c_cflag = (tio.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD)) | CS8;
    tcsetattr(fd, TCSANOW, &tio);
  }
}

int ServeDevice(const Options& options, uint64_t deadline_us) {
  const char* path = options.path.c_str();
  const int fd = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    std::fprintf(stderr, "dt510-meter: cannot open %s: %s\n", path, std::strerror(errno));
    return MeterExitLineFailed;
  }
  if (!isatty(fd)) {
    std::fprintf(stderr, "dt510-meter: %s is not a terminal device\n", path);
    close(fd);
    return MeterExitLineFailed;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    std::fprintf(stderr, "dt510-meter: %s is in use by another program\n", path);
    close(fd);
    return MeterExitLineFailed;
  }
  meter::Meter meter = MakeMeter(options);
  SetRawLine(fd, meter.Line());
  tcflush(fd, TCIOFLUSH);
  AnnounceReady(options.path);
  const ServeEnd end = Serve(fd, Peer::kDevice, meter, deadline_us);
  close(fd);
  if (end == ServeEnd::kPeerGone || end == ServeEnd::kFailed) {
    std::fprintf(stderr, "dt510-meter: %s went away\n", path);
    return MeterExitLineFailed;
  }
  return MeterExitOk;
}

}  // namespace meter_tool

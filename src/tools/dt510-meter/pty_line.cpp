// A pseudo-terminal whose slave side is linked at the given path, for dt510 to open as its
// COM device. Clients come and go; the server stays.
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "tools/dt510-meter/lines.h"
#include "tools/dt510-meter/serve.h"
#include "tools/dt510-meter/stop.h"

namespace meter_tool {

namespace {

// Replaces a stale link from an earlier run, never a file or directory.
bool LinkSlave(const std::string& slave, const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0) {
    if (!S_ISLNK(st.st_mode)) {
      std::fprintf(stderr, "dt510-meter: %s exists and is not a symbolic link\n", path.c_str());
      return false;
    }
    unlink(path.c_str());
  }
  if (symlink(slave.c_str(), path.c_str()) != 0) {
    std::fprintf(stderr, "dt510-meter: cannot link %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  return true;
}

// Removes the link only while it still points at our slave.
void UnlinkSlave(const std::string& slave, const std::string& path) {
  char target[4096];
  const ssize_t length = readlink(path.c_str(), target, sizeof target - 1);
  if (length < 0) return;
  target[length] = '\0';
  if (slave == target) unlink(path.c_str());
}

}  // namespace

int ServePty(const Options& options, uint64_t deadline_us) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    std::fprintf(stderr, "dt510-meter: cannot create a pseudo-terminal: %s\n",
                 std::strerror(errno));
    if (master >= 0) close(master);
    return ExitLineFailed;
  }
  const int flags = fcntl(master, F_GETFL);
  fcntl(master, F_SETFL, flags | O_NONBLOCK);
  const char* name = ptsname(master);
  const std::string slave = name != nullptr ? name : "";
  // The slave side is the client's line: it keeps a fresh terminal's settings until the
  // client sets it up, as a serial port does. The master's own side is raw from the start.
  meter::Meter meter = MakeMeter(options);
  if (slave.empty() || !LinkSlave(slave, options.path)) {
    close(master);
    return ExitLineFailed;
  }
  AnnounceReady(options.path + " -> " + slave);
  const ServeEnd end = Serve(master, Peer::kPtyMaster, meter, deadline_us);
  UnlinkSlave(slave, options.path);
  close(master);
  if (end == ServeEnd::kFailed) {
    std::fprintf(stderr, "dt510-meter: %s failed: %s\n", slave.c_str(), std::strerror(errno));
    return ExitLineFailed;
  }
  return ExitOk;
}

}  // namespace meter_tool

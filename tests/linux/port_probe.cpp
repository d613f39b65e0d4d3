/*
 * Looks from outside at a serial device and at the processes using it. PortObstacle reads the
 * tty's settings, then opens and locks the device, and names the first step that fails.
 * HoldsOpenWithin repeats DescriptorOf, which matches the links under /proc/PID/fd against the
 * resolved device path, and StoppedWithin rereads the state letter in /proc/PID/stat. The
 * functions share no state.
 */
#include "port_probe.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <optional>

#include "tty_probe.h"

namespace linux_test {

namespace {

constexpr useconds_t kPollUs = 2000;

// The kernel's fd links name the resolved device, so a symlink given as the path would not match
// them. A path that cannot be resolved is used unchanged.
std::string RealPath(const std::string& path) {
  char real[PATH_MAX];
  return realpath(path.c_str(), real) != nullptr ? std::string(real) : path;
}

}  // namespace

std::string PortObstacle(const std::string& path) {
  const std::optional<TtySettings> tty = ReadTty(path.c_str());
  if (!tty) return "cannot read the tty";
  if (tty->exclusive) return "TIOCEXCL left on";
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return "cannot open: " + std::string(std::strerror(errno));
  // LOCK_NB makes a held lock fail at once instead of waiting; a lock gained here goes with the
  // close below.
  const bool locked = flock(fd, LOCK_EX | LOCK_NB) == 0;
  close(fd);
  return locked ? "" : "flock is held";
}

int DescriptorOf(pid_t pid, const std::string& path) {
  const std::string device = RealPath(path);
  const std::string fd_dir = "/proc/" + std::to_string(pid) + "/fd";
  DIR* dir = opendir(fd_dir.c_str());
  if (dir == nullptr) return -1;
  int found = -1;
  while (const dirent* entry = readdir(dir)) {
    char target[PATH_MAX];
    const std::string link = fd_dir + "/" + entry->d_name;
    // readlink adds no terminator, so the length bounds the string. "." and ".." are not links and
    // give -1.
    const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
    if (length > 0 && device == std::string(target, static_cast<size_t>(length)))
      found = std::atoi(entry->d_name);
  }
  closedir(dir);
  return found;
}

std::string DescriptorTarget(pid_t pid, int fd) {
  const std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
  char target[PATH_MAX];
  const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
  return length > 0 ? std::string(target, static_cast<size_t>(length)) : "";
}

bool HoldsOpenWithin(pid_t pid, const std::string& path, double timeout_s) {
  // Only the sleeps are counted, so the real wait can run longer; a timeout of 0 returns false
  // without a look.
  for (double waited = 0; waited < timeout_s; waited += kPollUs / 1e6) {
    if (DescriptorOf(pid, path) >= 0) return true;
    usleep(kPollUs);
  }
  return false;
}

bool StoppedWithin(pid_t pid, double timeout_s) {
  const std::string stat_path = "/proc/" + std::to_string(pid) + "/stat";
  for (double waited = 0; waited < timeout_s; waited += kPollUs / 1e6) {
    std::ifstream stat(stat_path);
    std::string line;
    std::getline(stat, line);
    // "pid (comm) S ...": the state follows the command's closing parenthesis.
    const size_t close = line.rfind(')');
    // In "7 (sh) T 1" the last parenthesis is at 5 and the state at 7. Searching from the end
    // copes with a command that itself contains one.
    if (close == std::string::npos || close + 2 >= line.size()) return false;  // gone
    if (line[close + 2] == 'T') return true;
    if (line[close + 2] == 'Z') return false;  // ended before it could be stopped
    usleep(kPollUs);
  }
  return false;
}

}  // namespace linux_test

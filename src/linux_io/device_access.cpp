#include "linux_io/device_access.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace linux_io {

namespace {

// A group file is a few kilobytes: read in one piece, without iostreams, whose locales would
// add more than half a megabyte to the static program.
std::string FileText(const std::string& path) {
  std::string text;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[4096];
  for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    text.append(buffer, static_cast<size_t>(got));
  }
  close(fd);
  return text;
}

}  // namespace

// name:password:gid:members
std::string_view GroupNameIn(std::string_view groups, std::string_view gid) {
  while (!groups.empty()) {
    const size_t line_end = groups.find('\n');
    const std::string_view line = groups.substr(0, line_end);
    groups = line_end == std::string_view::npos ? std::string_view() : groups.substr(line_end + 1);
    const size_t name_end = line.find(':');
    if (name_end == 0 || name_end == std::string_view::npos) continue;
    const size_t gid_start = line.find(':', name_end + 1);
    if (gid_start == std::string_view::npos) continue;
    const std::string_view rest = line.substr(gid_start + 1);
    if (rest.substr(0, rest.find(':')) == gid) return line.substr(0, name_end);
  }
  return {};
}

// /etc/group itself, not the name service: a static program cannot load the service's modules.
std::string GroupName(unsigned gid, const std::string& group_file) {
  const std::string number = std::to_string(gid);
  const std::string name(GroupNameIn(FileText(group_file), number));
  return name.empty() ? number : name;
}

std::string PermissionDenied(const std::string& path) {
  struct stat device;
  if (stat(path.c_str(), &device) != 0) return "permission denied";
  constexpr mode_t kGroupReadWrite = S_IRGRP | S_IWGRP;
  if ((device.st_mode & kGroupReadWrite) != kGroupReadWrite)
    return "permission denied (the device is not open to its group for reading and writing)";
  const std::string group = GroupName(device.st_gid);
  return "permission denied (the device belongs to the group " + group +
         "; add your user to it: sudo usermod -aG " + group + " \"$USER\", then log in again)";
}

}  // namespace linux_io

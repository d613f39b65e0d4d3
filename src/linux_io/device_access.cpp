/*
 * Explains a refused device to the user in terms of its group. PermissionDenied() reads the file's
 * mode and owner group, and suggests joining that group only if membership would give access.
 */
#include "linux_io/device_access.h"

#include <sys/stat.h>

#include <fstream>

namespace linux_io {

// /etc/group itself, not the name service: a static program cannot load the service's modules.
std::string GroupName(unsigned gid, const std::string& group_file) {
  std::ifstream groups(group_file);
  const std::string number = std::to_string(gid);
  for (std::string line; std::getline(groups, line);) {
    // name:password:gid:members
    const size_t name_end = line.find(':');
    const size_t gid_start =
        name_end == std::string::npos ? name_end : line.find(':', name_end + 1);
    // Skips lines with fewer than two colons, which have no gid field.
    if (gid_start == std::string::npos) continue;
    // If no third colon follows, the length below wraps to a huge value and compare() stops at the
    // line's end.
    const size_t gid_end = line.find(':', gid_start + 1);
    if (line.compare(gid_start + 1, gid_end - gid_start - 1, number) == 0 && name_end > 0)
      return line.substr(0, name_end);
  }
  // Also reached when the file cannot be opened, as the loop then reads nothing.
  return number;
}

std::string PermissionDenied(const std::string& path) {
  struct stat device;
  if (stat(path.c_str(), &device) != 0) return "permission denied";
  constexpr mode_t kGroupReadWrite = S_IRGRP | S_IWGRP;
  // Both bits are needed, or joining the group would not help.
  if ((device.st_mode & kGroupReadWrite) != kGroupReadWrite)
    return "permission denied (the device is not open to its group for reading and writing)";
  const std::string group = GroupName(device.st_gid);
  return "permission denied (the device belongs to the group " + group +
         "; add your user to it: sudo usermod -aG " + group + " \"$USER\", then log in again)";
}

}  // namespace linux_io

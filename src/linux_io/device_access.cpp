#include "linux_io/device_access.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "record/printable.h"

namespace linux_io {

namespace {

constexpr char kNoSuchDevice[] = "no such device";
constexpr std::string_view kNoPortBehind = "no serial port answers behind ";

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

// A word for the shell: as it is when made only of letters, digits and . _ -, otherwise in
// single quotes, so that pasting the usermod line runs nothing but usermod.
std::string ShellWord(const std::string& text) {
  const bool plain = !text.empty() && text.find_first_not_of(
                                          "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                          "0123456789._-") == std::string::npos;
  if (plain) return text;
  std::string word = "'";
  for (const char c : text) {
    if (c == '\'')
      word += "'\\''";
    else
      word += c;
  }
  return word + "'";
}

}  // namespace

std::string OpenRefusal(int error_number, const std::string& path) {
  switch (error_number) {
    case ENOENT:
      return kNoSuchDevice;
    // A device node whose driver finds no port: a ttyS node without a UART, the node of an
    // adapter that was unplugged.
    case EIO:
    case ENXIO:
    case ENODEV:
      return std::string(kNoPortBehind) + record::Printable(path);
    case EACCES:
    case EPERM:
      return PermissionDenied(path);
    // Another program holds the tty with TIOCEXCL, which keeps out every user without
    // CAP_SYS_ADMIN.
    case EBUSY:
      return "in use by another program";
    default:
      return std::string("cannot open: ") + std::strerror(error_number);
  }
}

bool FindsNoPort(std::string_view reason) {
  return reason == kNoSuchDevice || reason.starts_with(kNoPortBehind);
}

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

// The group's name comes from a file anyone with root may have written: shown as the echo
// lines show bytes, so a terminal cannot act on it.
std::string PermissionDenied(const std::string& path) {
  struct stat device;
  if (stat(path.c_str(), &device) != 0) return "permission denied";
  constexpr mode_t kGroupReadWrite = S_IRGRP | S_IWGRP;
  if ((device.st_mode & kGroupReadWrite) != kGroupReadWrite)
    return "permission denied (the device is not open to its group for reading and writing)";
  const std::string group = record::Printable(GroupName(device.st_gid));
  return "permission denied (the device belongs to the group " + group +
         "; add your user to it: sudo usermod -aG " + ShellWord(group) +
         " \"$USER\", then log in again)";
}

}  // namespace linux_io

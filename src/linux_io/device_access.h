// Why a serial device cannot be opened, in words an owner can act on: no port behind the
// path, another program holding it, or the group that owns it (dialout on Debian, uucp or tty
// elsewhere) and how its owner lets a user in.
#pragma once

#include <string>
#include <string_view>

namespace linux_io {

// The reason for an open of `path` that failed with `error_number`.
std::string OpenRefusal(int error_number, const std::string& path);

// Whether an OpenRefusal reason says that no serial port is at the path: a wrong device name,
// the usual slip.
bool FindsNoPort(std::string_view reason);

// The reason for a refused open of `path`: the group that owns the device and the usermod line
// that adds the user to it, or what else stands in the way.
std::string PermissionDenied(const std::string& path);

// The name of group `gid` as /etc/group gives it, or its number.
std::string GroupName(unsigned gid, const std::string& group_file = "/etc/group");

// The name field of the first line of `groups` (the text of a group file) whose name is not
// empty and whose gid field is `gid`; empty if there is none.
std::string_view GroupNameIn(std::string_view groups, std::string_view gid);

}  // namespace linux_io

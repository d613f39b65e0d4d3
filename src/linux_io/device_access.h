// Why a device cannot be opened for lack of permission, and how its owner lets a user in: on
// Linux a serial port is read and written by the group that owns it (dialout on Debian,
// uucp or tty elsewhere).
#pragma once

#include <string>
#include <string_view>

namespace linux_io {

// The reason for a refused open of `path`: the group that owns the device and the usermod line
// that adds the user to it, or what else stands in the way.
std::string PermissionDenied(const std::string& path);

// The name of group `gid` as /etc/group gives it, or its number.
std::string GroupName(unsigned gid, const std::string& group_file = "/etc/group");

// The name field of the first line of `groups` (the text of a group file) whose name is not
// empty and whose gid field is `gid`; empty if there is none.
std::string_view GroupNameIn(std::string_view groups, std::string_view gid);

}  // namespace linux_io

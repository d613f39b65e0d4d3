// What another program finds of the serial device after a run.
#pragma once

#include <sys/types.h>

#include <string>

namespace linux_test {

// Whether the device at `path` is free for the next program: no TIOCEXCL left on it (which
// keeps out every user but root) and flock gets the lock. Returns "" when it is free, else
// what stood in the way.
std::string PortObstacle(const std::string& path);

// Waits until process `pid` has `path` open; false when it has not within `timeout_s`.
bool HoldsOpenWithin(pid_t pid, const std::string& path, double timeout_s);
// The descriptor number under which process `pid` has `path` open now; -1 when it has not.
int DescriptorOf(pid_t pid, const std::string& path);
// What descriptor `fd` of process `pid` is open on ("/dev/null", "pipe:[123]", ...); "" when
// it is not open.
std::string DescriptorTarget(pid_t pid, int fd);

// Waits until process `pid` is stopped (SIGTSTP, SIGSTOP); false when it is not within
// `timeout_s`, or has ended.
bool StoppedWithin(pid_t pid, double timeout_s);

}  // namespace linux_test

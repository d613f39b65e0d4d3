// The next program after a run of dt510 on the pty tests/linux/com1.
#pragma once

#include <string>
#include <vector>

namespace linux_test {

// After a run's end: the tty is not left for exclusive use, and the next reader gets the port
// at once. Where the tests run as root, whom TIOCEXCL does not keep out, that reader is an
// ordinary user. Returns its report.
std::string ExpectPortGivenBack();
// As root, `argv` run as the user nobody through setpriv, with the pty's device open to every
// user; otherwise as it is.
std::vector<std::string> AsOrdinaryUser(std::vector<std::string> argv);

}  // namespace linux_test

// What dt510 says when COM1's device does not open, one row per errno and device: the open is a
// stand-in (open_refusing_tty.cpp) that fails with the errno the device's name gives, and the
// group file is the case's own. Every row ends with 2, the banner alone on stdout and one line.
#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "child_process.h"
#include "core/seam.h"
#include "expected_reports.h"

namespace linux_test {
namespace {

constexpr double kRunTimeoutS = 30;
constexpr char kNameThePort[] =
    "; name the meter's port in DT510_COM1, e.g. DT510_COM1=/dev/ttyUSB0 dt510";

struct RefusalCase {
  const char* name;
  int error_number;
  mode_t mode;         // of the device node; 0: there is none
  const char* group;   // the name the group file gives the node's group
  std::string reason;  // after "COM1 (PATH): "; PATH stands for the device's path
};

class OpenRefusals : public ::testing::TestWithParam<RefusalCase> {};

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

TEST_P(OpenRefusals, SayWhyInOneLine) {
  const RefusalCase& row = GetParam();
  const std::string device = DT510_REFUSING_DIR "/" + std::to_string(row.error_number);
  unlink(device.c_str());
  if (row.mode != 0) {
    std::ofstream(device).flush();
    ASSERT_EQ(chmod(device.c_str(), row.mode), 0);
    struct stat node;
    ASSERT_EQ(stat(device.c_str(), &node), 0);
    std::ofstream(DT510_REFUSING_GROUP_FILE) << "root:x:" << node.st_gid + 1 << ":\n"
                                             << row.group << ":x:" << node.st_gid << ":alice\n"
                                             << "later:x:" << node.st_gid << ":\n";
  }
  ChildSetup setup;
  setup.environment = {"DT510_COM1=" + device};
  ChildProcess reader({DT510_REFUSING_TEST}, setup);
  const Exit end = reader.Wait(kRunTimeoutS);
  unlink(device.c_str());
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.status, ExitDeviceFailed);
  EXPECT_EQ(reader.Stdout(),
            fixtures::kReportHead.substr(0, fixtures::kReportHead.find("- request:")));
  EXPECT_EQ(reader.Stderr(),
            "dt510: COM1 (" + device + "): " + Replaced(row.reason, "PATH", device) + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Errnos, OpenRefusals,
    ::testing::Values(
        RefusalCase{"no_node", ENOENT, 0, "", std::string("no such device") + kNameThePort},
        // A ttyS node with no UART behind it, an unplugged adapter's node.
        RefusalCase{"eio", EIO, 0, "",
                    std::string("no serial port answers behind PATH") + kNameThePort},
        RefusalCase{"enxio", ENXIO, 0, "",
                    std::string("no serial port answers behind PATH") + kNameThePort},
        RefusalCase{"enodev", ENODEV, 0, "",
                    std::string("no serial port answers behind PATH") + kNameThePort},
        // TIOCEXCL of another program, met by an ordinary user.
        RefusalCase{"held", EBUSY, 0, "", "in use by another program"},
        RefusalCase{"group_may", EACCES, 0660, "dialout",
                    "permission denied (the device belongs to the group dialout; add your user "
                    "to it: sudo usermod -aG dialout \"$USER\", then log in again)"},
        RefusalCase{"not_permitted", EPERM, 0660, "uucp",
                    "permission denied (the device belongs to the group uucp; add your user "
                    "to it: sudo usermod -aG uucp \"$USER\", then log in again)"},
        RefusalCase{"group_may_not", EACCES, 0640, "dialout",
                    "permission denied (the device is not open to its group for reading and "
                    "writing)"},
        // A group name with an escape sequence and a command substitution in it.
        RefusalCase{"hostile_group", EACCES, 0660, "x\x1b]2;owned\x07$(id)'",
                    "permission denied (the device belongs to the group "
                    "x\\x1B]2;owned\\x07$(id)'; add your user to it: sudo usermod -aG "
                    "'x\\x1B]2;owned\\x07$(id)'\\''' \"$USER\", then log in again)"},
        // A space in it: the name stays one word for the shell.
        RefusalCase{"group_with_a_space", EACCES, 0660, "serial users",
                    "permission denied (the device belongs to the group serial users; add your "
                    "user to it: sudo usermod -aG 'serial users' \"$USER\", then log in again)"},
        RefusalCase{"other", EROFS, 0, "", "cannot open: Read-only file system"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace linux_test

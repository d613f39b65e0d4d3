// What a refused open says: the group that owns the device, read from the group file, and the
// usermod line for it; seen by an ordinary user, as root is never refused.
#include "linux_io/device_access.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "linux_io/tty_line.h"

namespace {

constexpr uid_t kNobody = 65534;

TEST(DeviceAccess, GroupNameFromTheGroupFile) {
  char path[] = "/tmp/dt510-group-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  std::ofstream(path) << "root:x:0:\n"
                         "broken line\n"
                         "dial:x:200:alice\n"
                         ":x:21:\n"
                         ":x:22:\n"
                         "modem:x:22:\n"
                         "dialout:x:20:bob,carol\n"
                         "uucp:x:10\n";
  EXPECT_EQ(linux_io::GroupName(20, path), "dialout");
  EXPECT_EQ(linux_io::GroupName(200, path), "dial");
  EXPECT_EQ(linux_io::GroupName(10, path), "uucp");
  EXPECT_EQ(linux_io::GroupName(0, path), "root");
  EXPECT_EQ(linux_io::GroupName(21, path), "21");
  EXPECT_EQ(linux_io::GroupName(22, path), "modem");
  EXPECT_EQ(linux_io::GroupName(2, path), "2");
  EXPECT_EQ(linux_io::GroupName(20, std::string(path) + ".missing"), "20");
  // A group file longer than one read of 4096 bytes: the lines of each read are found, and the
  // line of gid 1240 (bytes 4094 to 4110) spans two.
  std::ofstream long_file(path);
  long_file << "dialout:x:20:\n";
  for (int gid = 1000; gid < 1400; ++gid) long_file << "user" << gid << ":x:" << gid << ":\n";
  long_file.close();
  EXPECT_EQ(linux_io::GroupName(20, path), "dialout");
  EXPECT_EQ(linux_io::GroupName(1240, path), "user1240");
  EXPECT_EQ(linux_io::GroupName(1399, path), "user1399");
  unlink(path);
}

// TtyLine::Open of `path` by the user nobody, in a child process; the reason it gives.
std::string OpenAsNobody(const std::string& path) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_fds[0]);
    std::string error = "could not become nobody";
    if (setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0) {
      linux_io::TtyLine line;
      error = line.Open(path, error) ? "opened" : error;
    }
    (void)!write(pipe_fds[1], error.data(), error.size());
    _exit(0);
  }
  close(pipe_fds[1]);
  std::string said;
  char buffer[512];
  for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
    said.append(buffer, static_cast<size_t>(n));
  close(pipe_fds[0]);
  waitpid(child, nullptr, 0);
  return said;
}

TEST(DeviceAccess, RefusedOpenNamesTheOwningGroup) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to hand the device to another group";
  const group* mail = getgrnam("mail");
  ASSERT_NE(mail, nullptr);
  char path[] = "/tmp/dt510-device-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  ASSERT_EQ(chown(path, 0, mail->gr_gid), 0);
  ASSERT_EQ(chmod(path, 0660), 0);
  EXPECT_EQ(OpenAsNobody(path),
            "permission denied (the device belongs to the group mail; add your user to it: "
            "sudo usermod -aG mail \"$USER\", then log in again)");
  // Closed to its group too: joining the group would not help.
  ASSERT_EQ(chmod(path, 0600), 0);
  EXPECT_EQ(OpenAsNobody(path),
            "permission denied (the device is not open to its group for reading and writing)");
  unlink(path);
}

}  // namespace

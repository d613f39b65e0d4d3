// linux_io::TtyLine and linux_io::WakePipe on pseudo-terminals the test creates: what a pty takes
// and what it tolerates, the speeds read back, the open failures and the lock.
#include "linux_io/tty_line.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "hw/line_format.h"
#include "linux_io/tty_speed.h"
#include "linux_io/wake_pipe.h"

namespace {

using WriteEnd = linux_io::TtyLine::WriteEnd;
// The bound on a byte the device does not take; short, as only its kind is under test here.
constexpr int kBoundMs = 100;

// A pty pair: the master stays with the test, the slave is the line under test.
class Pty : public ::testing::Test {
 protected:
  void SetUp() override {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    slave_ = ptsname(master_);
  }
  void TearDown() override {
    if (master_ >= 0) close(master_);
  }

  int master_ = -1;
  std::string slave_;
};

TEST_F(Pty, OpensRawLockedAndEmpty) {
  // Bytes that were on the line before it was opened.
  const int early = open(slave_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(early, 0);
  ASSERT_EQ(write(master_, "stale\n", 6), 6);
  linux_io::TtyLine line;
  std::string error;
  ASSERT_TRUE(line.Open(slave_, error)) << error;
  close(early);
  uint8_t byte = 0;
  EXPECT_EQ(read(line.Fd(), &byte, 1), -1) << "the line was not emptied";
  termios tio{};
  ASSERT_EQ(tcgetattr(line.Fd(), &tio), 0);
  EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(tio.c_oflag & OPOST, 0u);
  EXPECT_EQ(tio.c_iflag & (IXON | ICRNL | ISTRIP | INPCK), 0u);
  EXPECT_EQ(tio.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
  EXPECT_EQ(tio.c_cflag & HUPCL, 0u);
  // Another program that asks for the lock does not get it while the line is open.
  const int other = open(slave_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (other >= 0) {  // root passes TIOCEXCL
    EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
    close(other);
  }
  linux_io::TtyLine second;
  EXPECT_FALSE(second.Open(slave_, error));
  EXPECT_EQ(error, "in use by another program");
  line.Close();
  EXPECT_TRUE(second.Open(slave_, error)) << error;
}

TEST_F(Pty, FormatAndSpeedAreReadBack) {
  linux_io::TtyLine line;
  std::string error;
  ASSERT_TRUE(line.Open(slave_, error)) << error;
  // 9600 bit/s goes as its Bxxx constant, which every kernel and emulator takes; 115200/7 =
  // 16457 bit/s has none and needs BOTHER (CBAUDEX without rate bits) through termios2.
  const struct {
    hw::LineFormat format;
    uint32_t baud;
    speed_t code;
  } cases[] = {{hw::LineFormat::FromLcr(0x1A, 12), 9600, B9600},
               {hw::LineFormat::FromLcr(0x03, 7), 16457, CBAUDEX},
               {hw::LineFormat::FromLcr(0x1A, 1), 115200, B115200}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.baud);
    // A pty keeps no character size or parity on every kernel: tolerated, never an error.
    EXPECT_TRUE(line.SetFormat(c.format, error)) << error;
    EXPECT_EQ(linux_io::ReadSpeed(line.Fd()), c.baud);
    EXPECT_EQ(linux_io::ReadSpeed(master_), c.baud) << "the pair shares one termios";
    termios tio{};
    ASSERT_EQ(tcgetattr(line.Fd(), &tio), 0);
    EXPECT_EQ(cfgetospeed(&tio), c.code);
    EXPECT_EQ(cfgetispeed(&tio), c.code) << "the input rate follows the output rate";
  }
}

TEST_F(Pty, BreakAndModemLinesAreToleratedAndBytesGoOut) {
  linux_io::TtyLine line;
  std::string error;
  ASSERT_TRUE(line.Open(slave_, error)) << error;
  EXPECT_TRUE(line.SetBreak(true, error)) << error;
  EXPECT_TRUE(line.SetBreak(false, error)) << error;
  EXPECT_TRUE(line.SetModemLines(true, true, error)) << error;
  EXPECT_TRUE(line.SetModemLines(false, false, error)) << error;
  const uint8_t bytes[] = {0x3A, 0x0A};
  EXPECT_EQ(line.Write(bytes, sizeof bytes, -1, kBoundMs, error), WriteEnd::kDone) << error;
  pollfd ready = {master_, POLLIN, 0};
  ASSERT_EQ(poll(&ready, 1, 5000), 1);
  uint8_t got[4] = {};
  ASSERT_EQ(read(master_, got, sizeof got), 2);
  EXPECT_EQ(got[0], 0x3A);
  EXPECT_EQ(got[1], 0x0A) << "raw: no LF to CR LF";
}

// Output held after the line was opened (another holder of the tty stopped it): a byte that
// cannot go out is a failure, after the bound or at once when woken; never a silent loss.
TEST_F(Pty, HeldOutputFailsTheByteWithAReason) {
  linux_io::TtyLine line;
  std::string error;
  ASSERT_TRUE(line.Open(slave_, error)) << error;
  const int other = open(slave_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(tcflow(other, TCOOFF), 0);
  // A pty takes bytes into its buffer while its output is stopped: fill it first.
  const std::vector<uint8_t> many(1 << 16, 0x3A);
  EXPECT_EQ(line.Write(many.data(), many.size(), -1, kBoundMs, error), WriteEnd::kTimedOut);
  linux_io::WakePipe wake;
  ASSERT_TRUE(wake.Open());
  wake.Wake();
  EXPECT_EQ(line.Write(many.data(), 1, wake.ReadFd(), kBoundMs, error), WriteEnd::kWoken);
  ASSERT_EQ(tcflow(other, TCOON), 0);
  ASSERT_EQ(tcflush(master_, TCIFLUSH), 0);
  EXPECT_EQ(line.Write(many.data(), 1, wake.ReadFd(), kBoundMs, error), WriteEnd::kDone) << error;
  close(other);
}

TEST(TtyLineOpen, FailuresSayWhy) {
  char regular[] = "/tmp/dt510-tty-line-test-XXXXXX";
  const int file = mkstemp(regular);
  ASSERT_GE(file, 0);
  close(file);
  const struct {
    std::string path;
    const char* error;
  } cases[] = {{std::string(regular) + ".missing", "no such device"},
               {regular, "not a terminal device"},
               {"/dev/null", "not a terminal device"}};
  for (const auto& c : cases) {
    linux_io::TtyLine line;
    std::string error;
    EXPECT_FALSE(line.Open(c.path, error)) << c.path;
    EXPECT_EQ(error, c.error) << c.path;
    EXPECT_EQ(line.Fd(), -1) << c.path;
  }
  unlink(regular);
}

TEST(WakePipe, WakeMakesTheReadEndReadableAndKeepsErrno) {
  linux_io::WakePipe pipe;
  ASSERT_TRUE(pipe.Open());
  pollfd ready = {pipe.ReadFd(), POLLIN, 0};
  EXPECT_EQ(poll(&ready, 1, 0), 0);
  pipe.Wake();
  EXPECT_EQ(poll(&ready, 1, 0), 1);
  // A pipe filled by many signals never blocks the handler, and the failing write leaves the
  // interrupted code's errno alone.
  for (int i = 0; i < 100000; ++i) pipe.Wake();
  errno = EINTR;
  pipe.Wake();
  EXPECT_EQ(errno, EINTR);
  EXPECT_EQ(poll(&ready, 1, 0), 1);
}

}  // namespace

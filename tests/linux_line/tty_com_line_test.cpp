// The Linux line on a pty whose far end is this test: a read takes what has arrived without
// waiting, an empty tty is not the line gone and a far end that closes is; a wait for the
// device ends on an ending signal.
#include "platform/linux/tty_com_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/linux/signals.h"

namespace {

class TtyComLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    unlink(DT510_PTY_PATH);
    ASSERT_EQ(symlink(ptsname(master_), DT510_PTY_PATH), 0);
    std::string error;
    ASSERT_TRUE(line_.Open(error)) << error;
  }
  void TearDown() override {
    line_.Close();
    if (master_ >= 0) close(master_);
    unlink(DT510_PTY_PATH);
  }

  int master_ = -1;
  linux_host::TtyComLine line_{0};
};

TEST_F(TtyComLineTest, ReadsWhatArrivedAndNothingIsNotTheLineGone) {
  uint8_t bytes[16];
  EXPECT_EQ(line_.Read(bytes, sizeof bytes), 0);
  ASSERT_EQ(write(master_, "abc", 3), 3);
  // The pty hands the bytes over a moment later.
  ptrdiff_t got = 0;
  for (int tries = 0; got == 0 && tries < 1000; ++tries) {
    got = line_.Read(bytes, sizeof bytes);
    if (got == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(got, 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 3), "abc");
  EXPECT_EQ(line_.Read(bytes, sizeof bytes), 0);
  close(master_);
  master_ = -1;
  EXPECT_EQ(line_.Read(bytes, sizeof bytes), -1);
}

// What the line was given has left at once on a pty, which has no output queue of its own;
// a far end that went away leaves nothing to wait for.
TEST_F(TtyComLineTest, APtyDrainsAtOnce) {
  std::string error;
  const uint8_t request[] = ":01030064000692\r\n";
  ASSERT_EQ(line_.Write(request, sizeof request - 1, error), hosted_pc::WriteResult::kDone);
  EXPECT_EQ(line_.Drain(error), hosted_pc::WriteResult::kDone) << error;
  close(master_);
  master_ = -1;
  EXPECT_EQ(line_.Drain(error), hosted_pc::WriteResult::kDone) << error;
}

// Output held (the tty stopped): the write waits for room, and an ending signal ends that
// wait as a stop, not as a failure of the device.
TEST_F(TtyComLineTest, AnEndingSignalEndsAWaitForRoom) {
  linux_host::InstallSignals();
  const int other = open(DT510_PTY_PATH, O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(other, 0) << "opening the claimed tty beside the line takes root";
  ASSERT_EQ(tcflow(other, TCOOFF), 0);
  std::thread signaller([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    kill(getpid(), SIGTERM);
  });
  std::string error;
  const uint8_t request[] = ":01030064000692\r\n";
  const hosted_pc::WriteResult result = line_.Write(request, sizeof request - 1, error);
  signaller.join();
  tcflow(other, TCOON);
  close(other);
  EXPECT_EQ(result, hosted_pc::WriteResult::kStopped) << error;
}

}  // namespace

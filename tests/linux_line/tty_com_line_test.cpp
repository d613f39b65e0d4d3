// The Linux line on a pty whose far end is this test: a read takes what has arrived, an empty
// tty is not the line gone, a wake ends a read that waits (or the next one), and a far end
// that closes is.
#include "platform/linux/tty_com_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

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
  linux_pc::TtyComLine line_{0};
  // A read on another thread; its end is awaited after TearDown has closed the far end.
  std::future<ptrdiff_t> read_;
};

TEST_F(TtyComLineTest, ReadsWhatArrivedAndNothingIsNotTheLineGone) {
  uint8_t bytes[16];
  EXPECT_EQ(line_.Read(bytes, sizeof bytes, 0), 0);
  EXPECT_EQ(line_.Read(bytes, sizeof bytes, 50), 0);
  ASSERT_EQ(write(master_, "abc", 3), 3);
  ASSERT_EQ(line_.Read(bytes, sizeof bytes, hosted_pc::kNoTimeout), 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 3), "abc");
  close(master_);
  master_ = -1;
  EXPECT_EQ(line_.Read(bytes, sizeof bytes, hosted_pc::kNoTimeout), -1);
}

TEST_F(TtyComLineTest, AWakeEndsAReadThatWaits) {
  read_ = std::async(std::launch::async, [this] {
    uint8_t bytes[16];
    return line_.Read(bytes, sizeof bytes, hosted_pc::kNoTimeout);
  });
  EXPECT_EQ(read_.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  line_.Wake();
  ASSERT_EQ(read_.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(read_.get(), 0);
  // A wake given while no read waits ends the next one.
  line_.Wake();
  uint8_t bytes[16];
  EXPECT_EQ(line_.Read(bytes, sizeof bytes, hosted_pc::kNoTimeout), 0);
}

}  // namespace

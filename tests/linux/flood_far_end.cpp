/*
 * Keeps a pty's master side full of the character 7 from a background thread, with the slave
 * linked under the given path. The same thread drains what the other side sends and notes when the
 * first of it came; WaitForRequest() polls for that note from the caller's thread.
 */
#include "flood_far_end.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

FloodFarEnd::FloodFarEnd(const std::string& path) : path_(path) {
  // Non-blocking, so a full tty cannot trap the thread in write() and keep it from seeing stop_.
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  const char* slave =
      master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0 ? ptsname(master_) : nullptr;
  // No echo of the flood back to this end before the run sets the tty up: what comes back is
  // the run's.
  termios raw{};
  if (master_ >= 0 && tcgetattr(master_, &raw) == 0) {
    cfmakeraw(&raw);
    tcsetattr(master_, TCSANOW, &raw);
  }
  unlink(path_.c_str());
  linked_ = slave != nullptr && symlink(slave, path_.c_str()) == 0;
  writer_ = std::thread([this] {
    const std::string chunk(4096, '7');
    while (!stop_.load()) {
      pollfd fds = {master_, POLLOUT | POLLIN, 0};
      if (poll(&fds, 1, 50) <= 0) continue;
      if ((fds.revents & POLLOUT) != 0) {
        [[maybe_unused]] const ssize_t ignored = write(master_, chunk.data(), chunk.size());
      }
      char sent[256];
      if ((fds.revents & POLLIN) != 0 && read(master_, sent, sizeof sent) > 0 && !requested_) {
        // The time is stored before the flag, so whoever sees the flag reads a finished value.
        requested_at_ = std::chrono::steady_clock::now();
        requested_ = true;
      }
    }
  });
}

FloodFarEnd::~FloodFarEnd() {
  stop_ = true;
  // The thread uses master_ until it has ended, so the join comes before the close.
  writer_.join();
  unlink(path_.c_str());
  if (master_ >= 0) close(master_);
}

bool FloodFarEnd::WaitForRequest(double timeout_s, std::chrono::steady_clock::time_point& at) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_s);
  while (!requested_) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  at = requested_at_;
  return true;
}

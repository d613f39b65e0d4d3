#include "flood_far_end.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

FloodFarEnd::FloodFarEnd(const std::string& path) : pty_(O_NONBLOCK) {
  linked_ = pty_.LinkAt(path);
  const int master = pty_.Master();
  writer_ = std::thread([this, master] {
    const std::string chunk(4096, '7');
    while (!stop_.load()) {
      pollfd fds = {master, POLLOUT | POLLIN, 0};
      if (poll(&fds, 1, 50) <= 0) continue;
      if ((fds.revents & POLLOUT) != 0) {
        [[maybe_unused]] const ssize_t ignored = write(master, chunk.data(), chunk.size());
      }
      char sent[256];
      if ((fds.revents & POLLIN) != 0 && read(master, sent, sizeof sent) > 0 && !requested_) {
        requested_at_ = std::chrono::steady_clock::now();
        requested_ = true;
      }
    }
  });
}

FloodFarEnd::~FloodFarEnd() {
  stop_ = true;
  writer_.join();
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

// A pty whose far end floods: it writes without pause, as fast as the tty takes it and far
// faster than 9600 bit/s, from its start until it is destroyed. Its slave is reachable under
// the path given.
#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "pty_pair.h"

class FloodFarEnd {
 public:
  explicit FloodFarEnd(const std::string& path);
  ~FloodFarEnd();
  FloodFarEnd(const FloodFarEnd&) = delete;
  FloodFarEnd& operator=(const FloodFarEnd&) = delete;

  bool Ready() const { return linked_; }
  // Waits until the run has sent something (its request) and returns when that was; false
  // after `timeout_s` without it.
  bool WaitForRequest(double timeout_s, std::chrono::steady_clock::time_point& at);

 private:
  fixtures::PtyPair pty_;
  bool linked_ = false;
  std::atomic<bool> stop_{false};
  std::atomic<bool> requested_{false};
  std::chrono::steady_clock::time_point requested_at_;  // once `requested_`
  std::thread writer_;
};

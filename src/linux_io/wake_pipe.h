// The self-pipe that carries a signal into a poll: the handler writes a byte, and whoever
// waits on ReadFd() wakes. Both ends are non-blocking, so a handler never blocks on a full
// pipe; once woken, the read end stays readable.
#pragma once

namespace linux_io {

class WakePipe {
 public:
  // False with errno set when no pipe could be made; Wake() then does nothing.
  bool Open();
  // Async-signal-safe; keeps errno as it was.
  void Wake() const;
  int ReadFd() const { return fds_[0]; }

 private:
  int fds_[2] = {-1, -1};
};

}  // namespace linux_io

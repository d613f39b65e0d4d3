#include "tools/dt510-meter/serve.h"

#include <errno.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

#include "tools/dt510-meter/stop.h"

namespace meter_tool {

namespace {

// While a pty has no client, look again this often.
constexpr uint64_t kAbsentProbeUs = 10000;

timespec ToTimespec(uint64_t us) {
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(us / 1000000u);
  ts.tv_nsec = static_cast<long>((us % 1000000u) * 1000u);
  return ts;
}

bool IsGoneError(int error) {
  return error == EIO || error == EPIPE || error == ECONNRESET;
}

// One line being served: what the meter sends next and when the line is free for it.
class Session {
 public:
  Session(int fd, Peer peer, meter::Meter& meter)
      : fd_(fd), peer_(peer), meter_(meter), char_us_(meter.LineFormat().CharUs()) {}

  // Takes the characters that are due; with nobody listening they are lost on the line. Returns
  // the time to wake for the next one, at the latest `deadline_us`.
  uint64_t TakeDueOutput(uint64_t now, uint64_t deadline_us) {
    while (!pending_ && meter_.HasOutput()) {
      const uint64_t due = std::max(meter_.NextOutputTime(), tx_free_us_);
      if (due > now) return std::min(deadline_us, due);
      const uint8_t byte = meter_.PopOutput();
      if (absent_) {
        tx_free_us_ = due + char_us_;
        continue;
      }
      pending_ = byte;
    }
    return deadline_us;
  }

  // Writes the pending character if the far end takes it; an end when the far end is gone for
  // good or the line failed.
  std::optional<ServeEnd> SendPending(uint64_t now, uint64_t& wake_us) {
    while (pending_) {
      const ssize_t written = write(fd_, &*pending_, 1);
      if (written == 1) {
        pending_.reset();
        tx_free_us_ = now + char_us_;
        wake_us = std::min(wake_us, tx_free_us_);
        return std::nullopt;
      }
      if (written < 0 && errno == EINTR) continue;
      if (written < 0 && IsGoneError(errno)) {
        pending_.reset();
        if (peer_ != Peer::kPtyMaster) return ServeEnd::kPeerGone;
        absent_ = true;
        return std::nullopt;
      }
      if (written < 0 && errno != EAGAIN) return ServeEnd::kFailed;
      return std::nullopt;  // the far end is not reading: wait until it can take more
    }
    return std::nullopt;
  }

  // Waits for input, room for the pending character, a stop or `wake_us`. The line's events,
  // 0 for none (a timeout, a signal, a pty without a client looked at again); none when the
  // wait failed.
  std::optional<short> Wait(uint64_t now, uint64_t wake_us) {
    pollfd fds[2] = {{StopFd(), POLLIN, 0}, {fd_, POLLIN, 0}};
    if (pending_) fds[1].events |= POLLOUT;
    nfds_t count = 2;
    if (absent_) {
      count = 1;
      wake_us = std::min(wake_us, now + kAbsentProbeUs);
    }
    const timespec timeout = ToTimespec(wake_us > now ? wake_us - now : 0);
    const int ready = ppoll(fds, count, &timeout, nullptr);
    if (ready < 0 && errno != EINTR) return std::nullopt;
    if (absent_) {
      absent_ = false;  // look again: the next poll shows whether a client came
      return 0;
    }
    return ready > 0 ? fds[1].revents : 0;
  }

  // Feeds what arrived to the meter, or takes note of a far end that went away.
  std::optional<ServeEnd> TakeInput(short revents) {
    if ((revents & POLLIN) != 0) return Read();
    if ((revents & (POLLHUP | POLLERR)) != 0) {
      if (peer_ != Peer::kPtyMaster) return ServeEnd::kPeerGone;
      absent_ = true;
      pending_.reset();
    }
    return std::nullopt;
  }

 private:
  std::optional<ServeEnd> Read() {
    uint8_t bytes[256];
    const ssize_t got = read(fd_, bytes, sizeof bytes);
    if (got > 0) {
      const uint64_t now = NowUs();
      for (ssize_t i = 0; i < got; ++i) {
        // A burst that arrives at once still took one character time per byte on the line.
        rx_end_us_ = std::max(now, rx_end_us_ + char_us_);
        meter_.Receive(bytes[i], false, rx_end_us_);
      }
      return std::nullopt;
    }
    if (got == 0 && peer_ != Peer::kPtyMaster) return ServeEnd::kPeerGone;
    if (got < 0 && errno != EAGAIN && errno != EINTR) {
      if (peer_ != Peer::kPtyMaster)
        return IsGoneError(errno) ? ServeEnd::kPeerGone : ServeEnd::kFailed;
      absent_ = true;
    }
    return std::nullopt;
  }

  const int fd_;
  const Peer peer_;
  meter::Meter& meter_;
  const uint64_t char_us_;
  uint64_t tx_free_us_ = 0;  // earliest start of the next character we send
  uint64_t rx_end_us_ = 0;   // end of the last character received
  std::optional<uint8_t> pending_;
  bool absent_ = false;  // pty without a client
};

}  // namespace

ServeEnd Serve(int fd, Peer peer, meter::Meter& meter, uint64_t deadline_us) {
  Session session(fd, peer, meter);
  for (;;) {
    const uint64_t now = NowUs();
    if (StopRequested() || now >= deadline_us) return ServeEnd::kStopped;
    uint64_t wake_us = session.TakeDueOutput(now, deadline_us);
    if (const auto end = session.SendPending(now, wake_us)) return *end;
    const std::optional<short> revents = session.Wait(now, wake_us);
    if (!revents) return ServeEnd::kFailed;
    if (const auto end = session.TakeInput(*revents)) return *end;
  }
}

}  // namespace meter_tool

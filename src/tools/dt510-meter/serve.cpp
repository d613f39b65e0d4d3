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

}  // namespace

ServeEnd Serve(int fd, Peer peer, meter::Meter& meter, uint64_t deadline_us) {
  const uint64_t char_us = meter.Line().CharUs();
  uint64_t tx_free_us = 0;  // earliest start of the next character we send
  uint64_t rx_end_us = 0;   // end of the last character received
  std::optional<uint8_t> pending;
  bool absent = false;  // pty without a client

  for (;;) {
    uint64_t now = NowUs();
    if (StopRequested() || now >= deadline_us) return ServeEnd::kStopped;

    // Take the characters that are due; with nobody listening they are lost on the line.
    uint64_t wake_us = deadline_us;
    while (!pending && meter.HasOutput()) {
      const uint64_t due = std::max(meter.NextOutputTime(), tx_free_us);
      if (due > now) {
        wake_us = std::min(wake_us, due);
        break;
      }
      const uint8_t byte = meter.PopOutput();
      if (absent) {
        tx_free_us = due + char_us;
        continue;
      }
      pending = byte;
    }
    while (pending) {
      const ssize_t written = write(fd, &*pending, 1);
      if (written == 1) {
        pending.reset();
        tx_free_us = now + char_us;
        wake_us = std::min(wake_us, tx_free_us);
        break;
      }
      if (written < 0 && errno == EINTR) continue;
      if (written < 0 && IsGoneError(errno)) {
        pending.reset();
        if (peer != Peer::kPtyMaster) return ServeEnd::kPeerGone;
        absent = true;
        break;
      }
      if (written < 0 && errno != EAGAIN) return ServeEnd::kFailed;
      break;  // the far end is not reading: wait until it can take more
    }

    pollfd fds[2] = {{StopFd(), POLLIN, 0}, {fd, POLLIN, 0}};
    if (pending) fds[1].events |= POLLOUT;
    nfds_t count = 2;
    if (absent) {
      count = 1;
      wake_us = std::min(wake_us, now + kAbsentProbeUs);
    }
    const timespec timeout = ToTimespec(wake_us > now ? wake_us - now : 0);
    const int ready = ppoll(fds, count, &timeout, nullptr);
    if (ready < 0 && errno != EINTR) return ServeEnd::kFailed;
    now = NowUs();
    if (absent) {
      absent = false;  // look again: the next poll shows whether a client came
      continue;
    }
    if (ready <= 0) continue;

    const short revents = fds[1].revents;
    if ((revents & POLLIN) != 0) {
      uint8_t bytes[256];
      const ssize_t got = read(fd, bytes, sizeof bytes);
      if (got > 0) {
        for (ssize_t i = 0; i < got; ++i) {
          // A burst that arrives at once still took one character time per byte on the line.
          rx_end_us = std::max(now, rx_end_us + char_us);
          meter.Receive(bytes[i], false, rx_end_us);
        }
        continue;
      }
      if (got == 0 && peer != Peer::kPtyMaster) return ServeEnd::kPeerGone;
      if (got < 0 && errno != EAGAIN && errno != EINTR) {
        if (peer != Peer::kPtyMaster)
          return IsGoneError(errno) ? ServeEnd::kPeerGone : ServeEnd::kFailed;
        absent = true;
      }
      continue;
    }
    if ((revents & (POLLHUP | POLLERR)) != 0) {
      if (peer != Peer::kPtyMaster) return ServeEnd::kPeerGone;
      absent = true;
      pending.reset();
    }
  }
}

}  // namespace meter_tool

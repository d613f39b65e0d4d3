// The meter's byte stream over TCP, on a loopback address only: the line carries no
// authentication, so it is never offered to the network. Connections are served one after
// another, each by a meter that starts afresh, as a line that was just plugged in.
#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "tools/common/tool_output.h"
#include "tools/dt510-meter/lines.h"
#include "tools/dt510-meter/serve.h"
#include "tools/dt510-meter/stop.h"

namespace meter_tool {

namespace {

// Fills `address` for a loopback host (127.0.0.0/8, ::1 or "localhost"); false otherwise.
bool LoopbackAddress(const std::string& host, uint16_t port, sockaddr_storage& address,
                     socklen_t& length) {
  address = {};
  // "localhost" is mapped here without a name lookup. Any other name fails both inet_pton calls
  // and is refused, so no resolver can lead to an outside address.
  const std::string name = host == "localhost" ? "127.0.0.1" : host;
  auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
  if (inet_pton(AF_INET, name.c_str(), &v4->sin_addr) == 1) {
    if ((ntohl(v4->sin_addr.s_addr) >> 24) != 127) return false;
    v4->sin_family = AF_INET;
    v4->sin_port = htons(port);
    length = sizeof *v4;
    return true;
  }
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
  if (inet_pton(AF_INET6, name.c_str(), &v6->sin6_addr) == 1) {
    if (!IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr)) return false;
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(port);
    length = sizeof *v6;
    return true;
  }
  return false;
}

// With port 0 the system chooses the port at bind, so the number has to be read back from the
// socket before it can be announced.
uint16_t BoundPort(int fd) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  if (address.ss_family == AF_INET6)
    return ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
  return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
}

}  // namespace

int ServeTcp(const Options& options, uint64_t deadline_us) {
  sockaddr_storage address{};
  socklen_t length = 0;
  if (!LoopbackAddress(options.tcp_host, options.tcp_port, address, length)) {
    return tool::UsageError(
        "dt510-meter", "refusing to listen on " + options.tcp_host + ": only loopback addresses");
  }
  // Non-blocking, so that accept4 returns if the waiting client has gone between poll and accept;
  // a blocking call would hold up the stop signal and the deadline.
  const int listener = socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  const int on = 1;
  // SO_REUSEADDR has to be set before bind; it lets a restarted server take the same port while
  // old connections are still in TIME_WAIT.
  if (listener < 0 || setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
      bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      listen(listener, 1) != 0) {
    std::fprintf(stderr, "dt510-meter: cannot listen on %s:%u: %s\n", options.tcp_host.c_str(),
                 options.tcp_port, std::strerror(errno));
    if (listener >= 0) close(listener);
    return ExitLineFailed;
  }
  // Announced only after listen has succeeded, so a client started on this line can connect at
  // once.
  AnnounceReady(options.tcp_host + ":" + std::to_string(BoundPort(listener)));

  int status = ExitOk;
  while (!StopRequested() && NowUs() < deadline_us) {
    pollfd fds[2] = {{StopFd(), POLLIN, 0}, {listener, POLLIN, 0}};
    // Rounded up to whole milliseconds so that the last wait is not a busy loop of zero timeouts:
    // 1500 us left gives 2 ms. The cap of 60000 keeps a far deadline within int; the loop then
    // simply waits again.
    const uint64_t left_ms = (deadline_us - NowUs()) / 1000u + 1u;
    const int ready = poll(fds, 2, left_ms > 60000 ? 60000 : static_cast<int>(left_ms));
    // A timeout, an interrupted poll and a stop all return to the loop condition, which decides
    // whether to go on.
    if (ready <= 0 || (fds[1].revents & POLLIN) == 0) continue;
    const int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (client < 0) continue;
    // Serve writes one character at a time; without TCP_NODELAY small writes could be held back
    // until earlier ones are acknowledged, which would upset the meter's timing.
    setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    meter::Meter meter = MakeMeter(options);
    const ServeEnd end = Serve(client, Peer::kStream, meter, deadline_us);
    close(client);
    // The other ends need no case: after kPeerGone the loop waits for the next client, and after
    // kStopped its condition is false.
    if (end == ServeEnd::kFailed) {
      std::fprintf(stderr, "dt510-meter: connection failed: %s\n", std::strerror(errno));
      status = ExitLineFailed;
      break;
    }
  }
  close(listener);
  return status;
}

}  // namespace meter_tool

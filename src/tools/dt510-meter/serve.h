// Serving the meter on one byte stream, at the meter's line rate.
#pragma once

#include <cstdint>

#include "meter/meter.h"

namespace meter_tool {

// How the far end shows that it has gone, and what that means.
enum class Peer {
  kPtyMaster,  // a pty master: no client is an EIO or POLLHUP; wait for the next one
  kStream,     // a TCP connection: end of stream ends the session
  kDevice,     // a tty: end of file or EIO means the device went away
};

enum class ServeEnd { kStopped, kPeerGone, kFailed };

// Feeds received bytes to the meter and sends its output, each character no earlier than its
// not-before time and one character time after the previous one. `fd` is non-blocking. Runs
// until a stop signal, `deadline_us` (NowUs() time), or the peer's end.
ServeEnd Serve(int fd, Peer peer, meter::Meter& meter, uint64_t deadline_us);

}  // namespace meter_tool

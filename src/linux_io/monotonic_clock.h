// The host's monotonic clock, which no change of the wall-clock time moves.
#pragma once

#include <cstdint>

namespace linux_io {

int64_t MonotonicNs();

}  // namespace linux_io

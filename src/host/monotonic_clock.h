// The host's monotonic clock, which no change of the wall-clock time moves.
#pragma once

#include <cstdint>

namespace host {

int64_t MonotonicNs();

}  // namespace host

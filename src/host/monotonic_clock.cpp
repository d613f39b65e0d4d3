/*
 * Returns CLOCK_MONOTONIC as one nanosecond count; only differences between readings carry
 * meaning.
 */
#include "host/monotonic_clock.h"

#include <time.h>

namespace host {

int64_t MonotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

}  // namespace host

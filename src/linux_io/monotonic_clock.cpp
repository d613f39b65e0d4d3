/*
 * Folds CLOCK_MONOTONIC's seconds and nanoseconds into one 64-bit count of nanoseconds.
 */
#include "linux_io/monotonic_clock.h"

#include <time.h>

namespace linux_io {

int64_t MonotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

}  // namespace linux_io

// The delay sleeps; the reception thread goes on taking interrupts meanwhile.
#include <poll.h>
#include <time.h>

#include "core/seam.h"
#include "host/monotonic_clock.h"
#include "platform/linux/signals.h"

using host::MonotonicNs;

void Delay(uint16_t ms) {
  // Widened before multiplying: 65535 ms is 65535000000 ns, more than 32 bits hold.
  const int64_t end = MonotonicNs() + static_cast<int64_t>(ms) * 1000000;
  for (;;) {
    linux_pc::EndOnPendingSignal();
    const int64_t left = end - MonotonicNs();
    if (left <= 0) return;
    const timespec timeout = {static_cast<time_t>(left / 1000000000),
                              static_cast<long>(left % 1000000000)};
    pollfd wake = {linux_pc::WakeFd(), POLLIN, 0};
    // The result is ignored: after any return the loop looks for a signal and recounts from the
    // fixed deadline.
    ppoll(&wake, 1, &timeout, nullptr);
  }
}

// The host's delay.
#pragma once

#include <cstdint>

namespace linux_host {

// Sleeps `ms` milliseconds, or until an ending signal arrives.
void Sleep(uint16_t ms);

}  // namespace linux_host

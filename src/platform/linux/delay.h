// The host's delay.
#pragma once

#include <cstdint>

namespace linux_pc {

// Sleeps `ms` milliseconds, or until an ending signal arrives.
void Sleep(uint16_t ms);

}  // namespace linux_pc

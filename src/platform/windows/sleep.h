// The host's delay.
#pragma once

#include <cstdint>

namespace windows_host {

// Sleeps `ms` milliseconds, or until a console control event arrives.
void Sleep(uint16_t ms);

}  // namespace windows_host

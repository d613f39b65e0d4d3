// The character format (the c_cflag bits under a mask) and the bit rate of a tty, as one call
// reads or sets them.
#pragma once

#include <cstdint>

namespace linux_io {

struct LineSettings {
  uint32_t format_flags;
  uint32_t baud;
};

}  // namespace linux_io

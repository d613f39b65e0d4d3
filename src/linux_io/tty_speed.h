// The character format and the bit rate of a tty, set and read back together: a rate with a
// Bxxx constant through termios itself, any other through termios2 and BOTHER.
#pragma once

#include <cstdint>

#include "linux_io/line_settings.h"

namespace linux_io {

// Both in one read; false with errno set when the tty gives none.
bool ReadSettings(int fd, uint32_t format_mask, LineSettings& now);
// Both in one write: the rate as its Bxxx code `code`, or as BOTHER when `code` is 0.
bool WriteSettings(int fd, uint32_t format_mask, const LineSettings& wanted, uint32_t code);
// The output speed the driver took, in bit/s; 0 when it cannot be read.
uint32_t ReadSpeed(int fd);

}  // namespace linux_io

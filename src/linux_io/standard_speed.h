// The bit rates that termios names with a Bxxx constant.
#pragma once

#include <termios.h>

#include <cstdint>

namespace linux_io {

// The Bxxx constant for `baud` bit/s; B0 when termios has none (BOTHER is needed then).
speed_t StandardSpeed(uint32_t baud);
// The bit rate of the Bxxx constant `code`; 0 for B0 and for a code this table lacks.
uint32_t StandardRate(speed_t code);

}  // namespace linux_io

// The bit rates that termios names with a Bxxx constant. The codes are the CBAUD bits that
// glibc's termios and the kernel's share; this header includes neither, so that both may use it.
#pragma once

#include <cstdint>

namespace linux_io {

// The Bxxx constant for `baud` bit/s; B0 when termios has none (BOTHER is needed then).
uint32_t StandardSpeed(uint32_t baud);
// The bit rate of the Bxxx constant `code`; 0 for B0 and for a code this table lacks.
uint32_t StandardRate(uint32_t code);

}  // namespace linux_io

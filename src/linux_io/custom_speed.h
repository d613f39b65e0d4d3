// Bit rates that termios has no Bxxx constant for, through termios2 and BOTHER. Kept apart
// because the kernel's termios2 header cannot be included together with <termios.h>. Some
// emulators and old kernels lack termios2: only a rate without a constant needs it.
#pragma once

#include <cstdint>

#include "linux_io/line_settings.h"

namespace linux_io {

// The format under `format_mask` and the rate `wanted.baud` as BOTHER, input and output, in
// one write; false with errno set when the driver refuses.
bool SetCustomSpeed(int fd, uint32_t format_mask, const LineSettings& wanted);
// The output rate in bit/s, whatever code the tty holds (BOTHER too); 0 with errno set when
// it cannot be read.
uint32_t ReadCustomSpeed(int fd);

}  // namespace linux_io

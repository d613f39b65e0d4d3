// Bit rates that termios has no Bxxx constant for, through termios2 and BOTHER. Kept apart
// because the kernel's termios2 header cannot be included together with <termios.h>.
#pragma once

#include <cstdint>

namespace linux_io {

// Sets input and output speed to `baud` bit/s; false with errno set when the driver refuses.
bool SetCustomSpeed(int fd, uint32_t baud);
// The output speed the driver took, in bit/s; 0 when it cannot be read.
uint32_t ReadSpeed(int fd);

}  // namespace linux_io

// A tty's settings read and preset straight through the kernel's termios2 interface, apart
// from the program's own tty code: what dt510 leaves behind is judged by the driver itself.
#pragma once

#include <cstdint>
#include <optional>

namespace linux_test {

struct TtySettings {
  // A fresh terminal's cooked mode.
  bool canonical;         // ICANON: input in lines, with editing
  bool echo;              // ECHO
  bool output_processed;  // OPOST
  bool nl_to_crnl;        // ONLCR
  bool cr_to_nl;          // ICRNL
  // Raw mode as cfmakeraw sets it: none of its input, output, local and framing changes left.
  bool raw;
  bool hang_up_on_close;  // HUPCL: DTR and RTS dropped at the last close
  uint32_t speed;         // the output speed the driver took, in bit/s
  bool exclusive;         // TIOCEXCL is in force (TIOCGEXCL)
};

// Opens `path` without becoming its controlling tty, reads, closes; nullopt when it cannot.
std::optional<TtySettings> ReadTty(const char* path);
// Sets the speed to `baud` and HUPCL on, as a serial port fresh from boot has it.
bool PresetTty(const char* path, uint32_t baud);

}  // namespace linux_test

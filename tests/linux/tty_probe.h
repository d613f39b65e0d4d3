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

// The termios words and both speeds as the driver holds them.
struct TtyFlags {
  uint32_t input;    // c_iflag
  uint32_t output;   // c_oflag
  uint32_t control;  // c_cflag, without the speed fields (CBAUD, CIBAUD)
  uint32_t local;    // c_lflag
  uint32_t input_speed;
  uint32_t output_speed;
};

// Opens `path` without becoming its controlling tty, reads, closes; nullopt when it cannot.
std::optional<TtySettings> ReadTty(const char* path);
std::optional<TtyFlags> ReadTtyFlags(const char* path);
// Sets the speed to `baud` and HUPCL on, as a serial port fresh from boot has it, and besides
// turns on every input, output and local processing that raw bytes must not meet (flow
// control, parity checking and marking, CR and NL translation, echo, signals), with RTS/CTS
// flow control on and CLOCAL and CREAD off: a line that an earlier program left in the worst
// state. Returns the flags so set, or nullopt.
std::optional<TtyFlags> PresetTty(const char* path, uint32_t baud);
// The character format bits (CSIZE, CSTOPB, PARENB, PARODD, CMSPAR) that a fresh pty of this
// machine holds after it is asked for `wanted`: some kernels refuse 7 bits and parity.
uint32_t FormatAPtyTakes(uint32_t wanted);

// An open of `path` for reading and writing by an ordinary user (nobody, when this process is
// root, with the device opened to every user first): 0 when it opens, else its errno.
int OrdinaryUserOpenError(const char* path);

// A process of its own that holds `path` open with TIOCEXCL until destroyed: another
// program's exclusive use of the tty.
class ExclusiveHolder {
 public:
  explicit ExclusiveHolder(const char* path);
  ~ExclusiveHolder();
  ExclusiveHolder(const ExclusiveHolder&) = delete;
  ExclusiveHolder& operator=(const ExclusiveHolder&) = delete;
  // Whether the hold was taken.
  bool Holding() const { return holding_; }
  // Whether the hold is still in force, asked by the holder on its own descriptor.
  bool StillExclusive();

 private:
  int pid_ = -1;
  int ask_ = -1;     // a byte here asks the holder for TIOCGEXCL
  int answer_ = -1;  // its answer: '1' or '0'
  bool holding_ = false;
};

}  // namespace linux_test

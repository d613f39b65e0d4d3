#include "linux_io/standard_speed.h"

#include <termios.h>

namespace linux_io {

namespace {

// The rates a UART's divisor of 115200 bit/s can make that termios has a constant for.
constexpr struct {
  uint32_t baud;
  speed_t code;
} kStandard[] = {{50, B50},       {75, B75},        {110, B110},   {134, B134},     {150, B150},
                 {200, B200},     {300, B300},      {600, B600},   {1200, B1200},   {1800, B1800},
                 {2400, B2400},   {4800, B4800},    {9600, B9600}, {19200, B19200}, {38400, B38400},
                 {57600, B57600}, {115200, B115200}};

}  // namespace

uint32_t StandardSpeed(uint32_t baud) {
  for (const auto& s : kStandard) {
    if (s.baud == baud) return s.code;
  }
  return B0;
}

uint32_t StandardRate(uint32_t code) {
  for (const auto& s : kStandard) {
    if (s.code == code) return s.baud;
  }
  return 0;
}

}  // namespace linux_io

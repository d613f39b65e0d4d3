// SCRDUMP.COM: writes the text screen (80 x 25 cells of character and attribute at B800:0000)
// to SCREEN.TXT, so that a test can read what a program wrote to the console rather than to
// standard output. Ends with 0, or with 1 when the file could not be written.
#include <stdint.h>

#include "core/seam.h"

namespace {

constexpr uint16_t kDosCreate = 0x3C00;  // CX attributes, DS:DX name -> AX handle
constexpr uint16_t kDosWrite = 0x4000;   // BX handle, CX count, DS:DX buffer -> AX written
constexpr uint16_t kDosClose = 0x3E00;   // BX handle
constexpr uint16_t kTextScreenSegment = 0xB800;
constexpr uint16_t kScreenBytes = 80 * 25 * 2;
constexpr char kFileName[] = "SCREEN.TXT";

}  // namespace

extern "C" [[noreturn]] void DosMain() {
  uint16_t handle = kDosCreate;
  bool failed;
  asm volatile("int $0x21" : "+a"(handle), "=@ccc"(failed) : "c"(0), "d"(kFileName) : "memory");
  if (failed) EndProcess(1);
  uint16_t written = kDosWrite;
  asm volatile(
      "pushw %%ds\n\t"
      "movw %[segment], %%ds\n\t"
      "int $0x21\n\t"
      "popw %%ds"
      : "+a"(written), "=@ccc"(failed)
      : "b"(handle), "c"(kScreenBytes), "d"(0), [segment] "r"(kTextScreenSegment)
      : "memory");
  uint16_t closed = kDosClose;
  asm volatile("int $0x21" : "+a"(closed) : "b"(handle) : "memory", "cc");
  EndProcess(failed || written != kScreenBytes ? 1 : 0);
}

// Far addresses of the program's own code: a .COM program runs in one segment, CS = DS = ES = SS.
#pragma once

#include <stdint.h>

#include "core/seam.h"

inline IntVector ProgramAddress(const char* code) {
  uint16_t segment;
  asm("movw %%cs, %0" : "=r"(segment));
  return (static_cast<uint32_t>(segment) << 16) |
         static_cast<uint16_t>(reinterpret_cast<uintptr_t>(code));
}

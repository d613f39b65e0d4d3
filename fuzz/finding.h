// A property that does not hold: said on stderr, then abort(), which libFuzzer keeps as a
// finding with its input.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {

[[noreturn]] inline void Finding(const std::string& what) {
  std::fprintf(stderr, "dt510 fuzz: %s\n", what.c_str());
  std::abort();
}

}  // namespace fuzz

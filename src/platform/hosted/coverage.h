// A build with coverage (DT510_COVERAGE) writes its counts when the process exits through the
// C library's exit; a process that ends by _Exit writes them first.
#pragma once

#if DT510_COVERAGE
extern "C" void __gcov_dump();
#endif

namespace hosted_pc {

inline void WriteCoverage() {
#if DT510_COVERAGE
  __gcov_dump();
#endif
}

}  // namespace hosted_pc

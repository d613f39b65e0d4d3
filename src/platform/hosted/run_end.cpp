/*
 * Turns the run's status into the process's, writing the record and then the reason on the way.
 */
#include "platform/hosted/run_end.h"

#include <cstdio>

#include "core/seam.h"
#include "platform/hosted/console.h"
#include "platform/hosted/reading.h"

namespace hosted_pc {

uint8_t RunEnd(uint8_t status) {
  const auto end = FinishReading(status);
  if (!end) return status;
  // A failed write returns before the reason is printed.
  if (!end->out.empty() && !ConsoleWriteOut("record", end->out)) return ExitConsoleFailed;
  if (!end->reason.empty()) std::fprintf(stderr, "dt510: %s\n", end->reason.c_str());
  return end->status;
}

}  // namespace hosted_pc

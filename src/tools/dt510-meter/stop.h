// The server's clock and its ends: SIGINT, SIGTERM and the --timeout deadline.
#pragma once

#include <cstdint>

namespace meter_tool {

// Microseconds on the monotonic clock since the first call.
uint64_t NowUs();

// SIGINT and SIGTERM set the stop flag and wake StopFd(). (SIGPIPE is ignored from the start,
// so that a peer that goes away shows as EPIPE.)
bool InstallStopSignals();
int StopFd();
bool StopRequested();

}  // namespace meter_tool

// The time of a reading as RFC 3339 gives it in UTC, to the second: 2026-12-24T12:00:00Z.
#pragma once

#include <chrono>
#include <string>

namespace record {

std::string Rfc3339Utc(std::chrono::system_clock::time_point when);

}  // namespace record

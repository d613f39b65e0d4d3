// What dt510-sim and dt510-meter share around their work: how a write to stdout fails, and the
// usage error. Both ignore the write signals first (linux_io/write_signals.h).
#pragma once

#include <string>
#include <string_view>

namespace tool {

// Writes `text` to stdout, whole. When it cannot: false, and one line on stderr that says
// which `what` (the help, the report) and why, except for a reader that went away (EPIPE),
// which wants no word.
bool WriteOut(std::string_view tool, std::string_view what, std::string_view text);
// The reason and a pointer to --help on stderr; returns the usage status.
int UsageError(std::string_view tool, const std::string& reason);

}  // namespace tool

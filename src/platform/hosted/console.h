// The console of a hosted run: stdout through the host's raw write, and the one line on stderr
// that says why a write failed. The seam's ConsoleWrite is here: with --format the report's
// lines are kept for the record instead of written.
#pragma once

#include <string_view>

#include "platform/hosted/host.h"

namespace hosted_pc {

void ConsoleStartup(Host& host);
// Writes `bytes` whole. When stdout does not take them: false, and one line that names `what`
// (the report, the record) and the reason, unless the reader went away.
bool ConsoleWriteOut(std::string_view what, std::string_view bytes);
// The same for a text of lines ended by '\n', each ended as the host's text lines are.
bool ConsoleWriteText(std::string_view what, std::string_view text);

}  // namespace hosted_pc

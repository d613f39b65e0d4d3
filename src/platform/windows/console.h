// The host's console: stdout, written directly.
#pragma once

#include <string>
#include <string_view>

#include "platform/hosted/host.h"

namespace windows_host {

// Writes `bytes` to stdout, whole, waiting while it is full; a console control event meanwhile ends
// the run.
hosted_pc::ConsoleResult WriteStdout(std::string_view bytes, std::string& reason);

}  // namespace windows_host

// The host's console: stdout, written directly.
#pragma once

#include <string>
#include <string_view>

#include "platform/hosted/host.h"

namespace linux_host {

// Writes `bytes` to stdout, whole, waiting while it is full; an ending signal meanwhile ends the
// run.
hosted_pc::ConsoleResult WriteStdout(std::string_view bytes, std::string& reason);

}  // namespace linux_host

#include "tools/common/tool_output.h"

#include <errno.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "program/exit_status.h"

namespace tool {

bool WriteOut(std::string_view tool, std::string_view what, std::string_view text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = write(STDOUT_FILENO, text.data() + done, text.size() - done);
    if (written > 0) {
      done += static_cast<size_t>(written);
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno == EPIPE) return false;
    const char* reason = written < 0 ? std::strerror(errno) : "nothing was written";
    std::fprintf(stderr, "%.*s: cannot write the %.*s: %s\n", static_cast<int>(tool.size()),
                 tool.data(), static_cast<int>(what.size()), what.data(), reason);
    return false;
  }
  return true;
}

int UsageError(std::string_view tool, const std::string& reason) {
  std::fprintf(stderr, "%.*s: %s\nTry '%.*s --help' for more information.\n",
               static_cast<int>(tool.size()), tool.data(), reason.c_str(),
               static_cast<int>(tool.size()), tool.data());
  return ExitUsage;
}

}  // namespace tool

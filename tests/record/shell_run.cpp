/*
 * Runs a command through popen, whose pipe carries stdout alone, while stderr goes to a temporary
 * file that is read back and deleted once pclose has seen the shell end.
 */
#include "shell_run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace record_test {

ShellRun RunShell(const std::string& command) {
  char err_path[] = "/tmp/dt510-record-err-XXXXXX";
  const int fd = mkstemp(err_path);
  ShellRun run;
  if (fd < 0) return run;
  close(fd);
  // The braces put the whole command list under the redirection: for "a ; b" the stderr of both is
  // kept.
  FILE* pipe = popen(("{ " + command + " ; } 2>" + err_path).c_str(), "r");
  if (pipe != nullptr) {
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, n);
    const int wait_status = pclose(pipe);
    run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  }
  std::ifstream err(err_path, std::ios::binary);
  std::stringstream text;
  text << err.rdbuf();
  run.err = text.str();
  std::remove(err_path);
  return run;
}

}  // namespace record_test

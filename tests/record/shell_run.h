// A shell command's stdout, stderr and exit status, for the cases that run the tools.
#pragma once

#include <string>

namespace record_test {

struct ShellRun {
  std::string out;
  std::string err;
  int status = -1;  // the exit status, or -1 when the shell did not exit
};

ShellRun RunShell(const std::string& command);

}  // namespace record_test

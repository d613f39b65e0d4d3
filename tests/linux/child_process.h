// Starting and watching the programs under test: dt510 and dt510-meter as child processes
// with their standard streams on pipes.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace linux_test {

struct Exit {
  bool exited = false;  // ended through exit(), not killed
  int status = -1;      // its exit status
  int signal = 0;       // the signal that killed it
  double cpu_s = 0;     // user + system time
};

// How a child starts. DT510_COM1 is taken out of the environment the child inherits, so that
// only a case that sets it rewires COM1.
struct ChildSetup {
  std::string stdout_path;               // replaces the stdout pipe with this file when set
  bool close_stdin = false;              // the child starts with descriptor 0 closed
  bool close_stdout = false;             // ... descriptor 1
  std::vector<std::string> environment;  // NAME=VALUE entries added to what it inherits
};

class ChildProcess {
 public:
  ChildProcess(const std::vector<std::string>& argv, const ChildSetup& setup = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Reads stdout until it holds `count` lines or `timeout_s` passes; true when it does.
  bool WaitForStdoutLines(int count, double timeout_s);
  // Reads stderr until it contains `text` or `timeout_s` passes.
  bool WaitForStderr(const std::string& text, double timeout_s);
  // Closes our read end of stdout: the child's next write meets a closed pipe.
  void CloseStdout();
  void Signal(int number);
  // Waits for the end, reading what is left on both pipes; kills the child after `timeout_s`.
  Exit Wait(double timeout_s);

  const std::string& Stdout() const { return out_; }
  const std::string& Stderr() const { return err_; }
  pid_t Pid() const { return pid_; }

 private:
  // Reads what is there on both pipes within `timeout_ms`; false when both are at their end.
  bool Pump(int timeout_ms);

  pid_t pid_ = -1;
  int out_fd_ = -1;
  int err_fd_ = -1;
  std::string out_;
  std::string err_;
  bool reaped_ = false;
};

// Waits until `path` exists; false when it has not appeared within `timeout_s`.
bool PathAppearsWithin(const char* path, double timeout_s);

}  // namespace linux_test

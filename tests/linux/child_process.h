// Starting and watching the programs under test: dt510 and dt510-meter as child processes
// with their standard streams on pipes.
#pragma once

#include <sys/types.h>

#include <cstddef>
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
  int stdout_fd = -1;                    // ... or with a copy of this descriptor of ours
  bool close_stdin = false;              // the child starts with descriptor 0 closed
  bool close_stdout = false;             // ... descriptor 1
  bool close_stderr = false;             // ... descriptor 2 (Stderr() stays empty)
  std::vector<std::string> environment;  // NAME=VALUE entries added to what it inherits
  // When not 0: the stdout pipe takes only this many bytes, and a longer write then waits
  // (or, with `non_blocking`, fails with EAGAIN) until ReleaseStdout() lets it be read.
  size_t stdout_room = 0;
  bool non_blocking = false;         // the pipe's write end has O_NONBLOCK
  std::vector<int> ignored_signals;  // as nohup or a shell's background job leaves them
  // The child leads a process group of its own, whose parent (this process) is in another
  // group of the same session: the group is not orphaned, so the kernel delivers job control
  // stops to it even when this process runs in an orphaned group (started by a daemon).
  bool own_process_group = false;
};

class ChildProcess {
 public:
  // The child starts with no signal blocked and every signal at its default action but those
  // that `setup` ignores.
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
  // Starts reading a stdout pipe set up with `stdout_room`; what filled it is not part of Stdout().
  void ReleaseStdout();
  // Whether the child has not ended yet.
  bool Running();
  void Signal(int number);
  // Waits for the end, reading what is left on both pipes (a held stdout too, once the child
  // has ended); kills the child after `timeout_s`.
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
  bool stdout_held_ = false;
  size_t filler_left_ = 0;  // bytes of the filler still to be read off the pipe and dropped
};

// Waits until `path` exists; false when it has not appeared within `timeout_s`.
bool PathAppearsWithin(const char* path, double timeout_s);

}  // namespace linux_test

/*
 * Spawns a program with its output on pipes and collects what it writes without any thread.
 * Reading happens only inside Pump(), which the waiting methods call in short slices until their
 * own deadline, so text arrives in the buffers just while one of them runs. A held stdout is left
 * out of that polling until it is released or the child has ended. Wait() reaps the child and sets
 * reaped_, after which signals are no longer sent to its pid.
 */
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <string_view>

extern char** environ;

namespace linux_test {

namespace {

// F_SETPIPE_SZ rounds up to whole pages, so where a page is larger the capacity differs and the
// constructor throws.
constexpr int kPipePage = 4096;

// Monotonic, so setting the system clock does not move a deadline.
double NowS() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const ChildSetup& setup) {
  int out_pipe[2];
  int err_pipe[2];
  // The copies made by dup2 lose O_CLOEXEC, so the child keeps only those. If it also inherited
  // the read end of its stdout, CloseStdout() could not break the pipe.
  if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe");
  if (setup.stdout_room > 0) {
    // One page of pipe, filled but for the room: a write that does not fit waits for a reader.
    const int capacity = fcntl(out_pipe[1], F_SETPIPE_SZ, kPipePage);
    if (capacity != kPipePage || setup.stdout_room >= static_cast<size_t>(kPipePage))
      throw std::runtime_error("pipe size");
    // With a room of 100, 3996 bytes of filler go in and 100 stay free.
    const std::string filler(static_cast<size_t>(kPipePage) - setup.stdout_room, '#');
    if (write(out_pipe[1], filler.data(), filler.size()) != static_cast<ssize_t>(filler.size()))
      throw std::runtime_error("pipe filler");
    filler_left_ = filler.size();
    stdout_held_ = true;
  }
  // O_NONBLOCK belongs to the open pipe end, not to the descriptor number, so the child's copy
  // shares it.
  if (setup.non_blocking) fcntl(out_pipe[1], F_SETFL, fcntl(out_pipe[1], F_GETFL) | O_NONBLOCK);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (setup.close_stdout) {
    posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
  } else if (setup.stdout_fd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, setup.stdout_fd, STDOUT_FILENO);
  } else if (setup.stdout_path.empty()) {
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
  } else {
    // Without O_CREAT the file must already exist; otherwise the spawn fails and the constructor
    // throws.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, setup.stdout_path.c_str(), O_WRONLY,
                                     0);
  }
  if (setup.close_stdin) posix_spawn_file_actions_addclose(&actions, STDIN_FILENO);
  if (setup.close_stderr) {
    posix_spawn_file_actions_addclose(&actions, STDERR_FILENO);
  } else {
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], STDERR_FILENO);
  }
  // Whatever this process ignores or blocks (a harness may) is not handed on; an ignored
  // disposition survives exec, so the signals to hand on ignored are ignored here meanwhile.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults, none;
  sigfillset(&defaults);
  sigemptyset(&none);
  std::vector<struct sigaction> saved(setup.ignored_signals.size());
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  for (size_t i = 0; i < setup.ignored_signals.size(); ++i) {
    // A signal left in the default set would be reset in the child, undoing the SIG_IGN it is to
    // inherit.
    sigdelset(&defaults, setup.ignored_signals[i]);
    sigaction(setup.ignored_signals[i], &ignore, &saved[i]);
  }
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &none);
  short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  if (setup.own_process_group) {
    flags |= POSIX_SPAWN_SETPGROUP;
    // Group 0 stands for the child's own pid.
    posix_spawnattr_setpgroup(&attributes, 0);
  }
  posix_spawnattr_setflags(&attributes, flags);
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  std::vector<char*> env;
  for (char** entry = environ; *entry != nullptr; ++entry)
    if (std::string_view(*entry).rfind("DT510_COM1=", 0) != 0) env.push_back(*entry);
  for (const auto& entry : setup.environment) env.push_back(const_cast<char*>(entry.c_str()));
  env.push_back(nullptr);
  // No PATH search is made, so argv[0] has to be a usable path, and argv must not be empty.
  const int failed = posix_spawn(&pid_, args[0], &actions, &attributes, args.data(), env.data());
  for (size_t i = 0; i < setup.ignored_signals.size(); ++i)
    sigaction(setup.ignored_signals[i], &saved[i], nullptr);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // While this process kept a write end open, reading would never reach the end of the stream.
  close(out_pipe[1]);
  close(err_pipe[1]);
  out_fd_ = out_pipe[0];
  err_fd_ = err_pipe[0];
  if (failed != 0) throw std::runtime_error("cannot start " + argv[0]);
}

ChildProcess::~ChildProcess() {
  if (!reaped_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (out_fd_ >= 0) close(out_fd_);
  if (err_fd_ >= 0) close(err_fd_);
}

// A timeout or an interrupted poll also returns true, so callers need a deadline of their own.
bool ChildProcess::Pump(int timeout_ms) {
  // A held stdout is not read: poll ignores a negative descriptor.
  pollfd fds[2] = {{stdout_held_ ? -1 : out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
  if (out_fd_ < 0 && err_fd_ < 0) return false;
  if (poll(fds, 2, timeout_ms) <= 0) return true;
  int* fd_of[2] = {&out_fd_, &err_fd_};
  std::string* text_of[2] = {&out_, &err_};
  for (int i = 0; i < 2; ++i) {
    if (fds[i].revents == 0) continue;
    char buffer[4096];
    // One read per ready descriptor cannot block. A hang-up counts as ready too: the read then
    // gives 0 and the descriptor is closed.
    const ssize_t got = read(*fd_of[i], buffer, sizeof buffer);
    if (got > 0) {
      size_t skip = 0;
      if (i == 0) {
        // The filler went in first, so it comes out first, perhaps over several reads. With 3996
        // bytes of it left, a read of 4096 drops 3996 and keeps 100.
        skip = std::min(filler_left_, static_cast<size_t>(got));
        filler_left_ -= skip;
      }
      text_of[i]->append(buffer + skip, static_cast<size_t>(got) - skip);
    } else {
      close(*fd_of[i]);
      *fd_of[i] = -1;
    }
  }
  return out_fd_ >= 0 || err_fd_ >= 0;
}

bool ChildProcess::WaitForStdoutLines(int count, double timeout_s) {
  const double end = NowS() + timeout_s;
  // Counts from the start of all the output so far, not from the previous call.
  while (std::count(out_.begin(), out_.end(), '\n') < count) {
    if (NowS() > end || !Pump(50)) return false;
  }
  return true;
}

bool ChildProcess::WaitForStderr(const std::string& text, double timeout_s) {
  const double end = NowS() + timeout_s;
  while (err_.find(text) == std::string::npos) {
    if (NowS() > end || !Pump(50)) return false;
  }
  return true;
}

void ChildProcess::CloseStdout() {
  if (out_fd_ >= 0) close(out_fd_);
  out_fd_ = -1;
}

void ChildProcess::ReleaseStdout() {
  stdout_held_ = false;
}

bool ChildProcess::Running() {
  if (reaped_) return false;
  siginfo_t info{};
  // WNOWAIT: the child stays to be reaped by Wait(), with its resource use.
  return waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == 0;
}

void ChildProcess::Signal(int number) {
  // Once reaped, the pid may belong to another process.
  if (!reaped_) kill(pid_, number);
}

Exit ChildProcess::Wait(double timeout_s) {
  const double end = NowS() + timeout_s;
  Exit result;
  int status = 0;
  rusage usage{};
  for (;;) {
    const pid_t done = wait4(pid_, &status, WNOHANG, &usage);
    if (done == pid_) break;
    if (NowS() > end) {
      kill(pid_, SIGKILL);
      wait4(pid_, &status, 0, &usage);
      break;
    }
    // Reading goes on during the wait, since a child stuck on a full pipe would never end. With
    // both streams finished Pump() returns at once, and the sleep keeps the loop from spinning.
    if (!Pump(20)) usleep(2000);
  }
  reaped_ = true;
  // What a held stdout took is read now that nothing writes to it any more.
  stdout_held_ = false;
  // Goes on until both streams end, not merely until nothing is waiting. The hold has to be lifted
  // first, or stdout would never be read and the loop would not finish.
  while (Pump(0)) {
  }
  result.exited = WIFEXITED(status);
  // A child killed by SIGTERM gives exited false, status -1 and signal 15.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  result.cpu_s = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  return result;
}

bool PathAppearsWithin(const char* path, double timeout_s) {
  // Time is counted in sleeps of 50 ms, so 10 s means about 200 checks. A link whose target is
  // missing does not count as present.
  for (double waited = 0; waited < timeout_s; waited += 0.05) {
    if (access(path, F_OK) == 0) return true;
    usleep(50000);
  }
  return false;
}

}  // namespace linux_test

/*
 * Inspects and presets a tty through the kernel's termios2 ioctls, and plays other users of it: an
 * unprivileged opener and a process that keeps exclusive use. The settings functions each open the
 * path afresh and close it before returning, so they share no state. The two roles run in forked
 * children: the opener reports through its exit status, the holder through a pair of pipes that
 * stay open for the object's life.
 */
#include "tty_probe.h"

#include <asm/termbits.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "pty_pair.h"

namespace linux_test {

namespace {

// What cfmakeraw clears, by flag word.
constexpr tcflag_t kRawClearedInput =
    IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON;
constexpr tcflag_t kRawClearedOutput = OPOST;
constexpr tcflag_t kRawClearedLocal = ECHO | ECHONL | ICANON | ISIG | IEXTEN;

// Owns one descriptor for a scope; a failed open leaves a negative value that callers test through
// get(). O_NONBLOCK keeps the open from waiting for carrier on a line with CLOCAL off, the state
// PresetTty leaves.
class Fd {
 public:
  explicit Fd(const char* path) : fd_(open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

// On a tty under TIOCEXCL the open itself fails with EBUSY unless the caller is privileged, so an
// ordinary user then gets nullopt, not exclusive = true.
std::optional<TtySettings> ReadTty(const char* path) {
  const Fd fd(path);
  termios2 tio{};
  int exclusive = 0;
  if (fd.get() < 0 || ioctl(fd.get(), TCGETS2, &tio) != 0 ||
      ioctl(fd.get(), TIOCGEXCL, &exclusive) != 0)
    return std::nullopt;
  TtySettings s{};
  s.canonical = (tio.c_lflag & ICANON) != 0;
  s.echo = (tio.c_lflag & ECHO) != 0;
  s.output_processed = (tio.c_oflag & OPOST) != 0;
  s.nl_to_crnl = (tio.c_oflag & ONLCR) != 0;
  s.cr_to_nl = (tio.c_iflag & ICRNL) != 0;
  // One leftover flag in these three words, such as IXON alone, makes this false.
  s.raw = (tio.c_iflag & kRawClearedInput) == 0 && (tio.c_oflag & kRawClearedOutput) == 0 &&
          (tio.c_lflag & kRawClearedLocal) == 0;
  s.hang_up_on_close = (tio.c_cflag & HUPCL) != 0;
  s.speed = tio.c_ospeed;
  s.exclusive = exclusive != 0;
  return s;
}

std::optional<TtyFlags> ReadTtyFlags(const char* path) {
  const Fd fd(path);
  termios2 tio{};
  if (fd.get() < 0 || ioctl(fd.get(), TCGETS2, &tio) != 0) return std::nullopt;
  return TtyFlags{tio.c_iflag, tio.c_oflag,  tio.c_cflag & ~static_cast<tcflag_t>(CBAUD | CIBAUD),
                  tio.c_lflag, tio.c_ispeed, tio.c_ospeed};
}

// The inner scope closes the descriptor before ReadTtyFlags opens the path again, and the result
// is what the driver kept, not what was asked.
std::optional<TtyFlags> PresetTty(const char* path, uint32_t baud) {
  {
    const Fd fd(path);
    termios2 tio{};
    if (fd.get() < 0 || ioctl(fd.get(), TCGETS2, &tio) != 0) return std::nullopt;
    tio.c_iflag |= IGNBRK | BRKINT | IGNPAR | PARMRK | INPCK | ISTRIP | INLCR | IGNCR | ICRNL |
                   IXON | IXOFF | IXANY;
    tio.c_oflag |= OPOST | ONLCR | OCRNL;
    tio.c_lflag |= ISIG | ICANON | ECHO | ECHONL | IEXTEN;
    // The old rate codes must go first: BOTHER is ORed in below, and leftover bits would mix with
    // it. With BOTHER in both fields the driver takes the numeric c_ispeed and c_ospeed.
    tio.c_cflag &= ~static_cast<tcflag_t>(CBAUD | CIBAUD | CLOCAL | CREAD);
    tio.c_cflag |= BOTHER | (BOTHER << IBSHIFT) | HUPCL | CRTSCTS;
    tio.c_ispeed = baud;
    tio.c_ospeed = baud;
    if (ioctl(fd.get(), TCSETS2, &tio) != 0) return std::nullopt;
  }
  return ReadTtyFlags(path);
}

// All ones means the pty could not be set up or read; a real answer is masked with kFormat and
// cannot equal it.
uint32_t FormatAPtyTakes(uint32_t wanted) {
  constexpr tcflag_t kFormat = CSIZE | CSTOPB | PARENB | PARODD | CMSPAR;
  const fixtures::PtyPair pty;
  if (!pty.Ready()) return ~uint32_t{0};
  tcflag_t took = ~tcflag_t{0};
  const Fd slave(pty.Slave().c_str());
  termios2 tio{};
  if (slave.get() >= 0 && ioctl(slave.get(), TCGETS2, &tio) == 0) {
    tio.c_cflag = (tio.c_cflag & ~kFormat) | wanted;
    ioctl(slave.get(), TCSETS2, &tio);  // refused by some kernels: then read what it kept
    if (ioctl(slave.get(), TCGETS2, &tio) == 0) took = tio.c_cflag & kFormat;
  }
  return took;
}

// As root, the child's exit status carries the errno: a refused open with EACCES (13) exits with
// 13 and returns 13. A child that did not exit normally gives -1.
int OrdinaryUserOpenError(const char* path) {
  constexpr uid_t kNobody = 65534;
  const auto open_error = [path] {
    const int fd = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno;
    close(fd);
    return 0;
  };
  if (geteuid() != 0) return open_error();
  char device[PATH_MAX];
  if (realpath(path, device) == nullptr || chmod(device, 0666) != 0) return errno;
  const pid_t pid = fork();
  if (pid < 0) return errno;
  // Groups and gid are dropped before the uid, since without uid 0 the process may no longer
  // change them.
  if (pid == 0) {
    // The only thread here: raw system calls change its credentials alone, as needed.
    if (syscall(SYS_setgroups, 0, nullptr) != 0 ||
        syscall(SYS_setresgid, kNobody, kNobody, kNobody) != 0 ||
        syscall(SYS_setresuid, kNobody, kNobody, kNobody) != 0)
      _exit(EPERM);
    _exit(open_error());
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

ExclusiveHolder::ExclusiveHolder(const char* path) {
  int ask[2];
  int answer[2];
  if (pipe2(ask, O_CLOEXEC) != 0) return;
  if (pipe2(answer, O_CLOEXEC) != 0) {
    close(ask[0]);
    close(ask[1]);
    return;
  }
  pid_ = fork();
  // The child must close its copy of the asking pipe's write end, or its read loop would never see
  // end of file and the destructor's waitpid would never return.
  if (pid_ == 0) {
    // Async-signal-safe calls only: the holder is a copy of a process with threads.
    close(ask[1]);
    close(answer[0]);
    const int fd = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK);
    char held = fd >= 0 && ioctl(fd, TIOCEXCL) == 0 ? '1' : '0';
    if (write(answer[1], &held, 1) != 1 || held != '1') _exit(1);
    char request = 0;
    while (read(ask[0], &request, 1) == 1) {
      int exclusive = 0;
      char reply = ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0 ? '1' : '0';
      if (write(answer[1], &reply, 1) != 1) break;
    }
    ioctl(fd, TIOCNXCL);
    _exit(0);
  }
  // With the parent's copy of the answer's write end closed, a holder that dies early gives end of
  // file here instead of a read that blocks forever.
  close(ask[0]);
  close(answer[1]);
  ask_ = ask[1];
  answer_ = answer[0];
  char held = 0;
  holding_ = pid_ > 0 && read(answer_, &held, 1) == 1 && held == '1';
}

// The end of the asking pipe ends the holder, which first gives up its hold: the tty keeps
// TIOCEXCL beyond a close while the pty's other side stays open.
ExclusiveHolder::~ExclusiveHolder() {
  // Has to come before waitpid, as the holder leaves its loop only at this end of file.
  if (ask_ >= 0) close(ask_);
  if (answer_ >= 0) close(answer_);
  if (pid_ > 0) waitpid(pid_, nullptr, 0);
}

// One byte out, one byte back, so calls must not overlap. Without a hold, holding_ stops the
// expression before it touches the pipes.
bool ExclusiveHolder::StillExclusive() {
  char answer = 0;
  return holding_ && write(ask_, "?", 1) == 1 && read(answer_, &answer, 1) == 1 && answer == '1';
}

}  // namespace linux_test

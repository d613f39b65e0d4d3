// dt510_vm_probe: the guest's helper around a run of dt510 on a real kernel serial driver.
//   probe as UID GID GROUPS CMD...            runs CMD as that user; GROUPS is a comma list or -
//   probe hold DEVICE SETUP READBACK -- CMD...  holds DEVICE open around CMD, so the driver
//       keeps its state; SETUP (keep, scramble or b0) is what the line is set to before, and
//       READBACK gets the line settings and modem lines that CMD left
//   probe lock DEVICE -- CMD...               runs CMD while this process holds DEVICE locked
//   probe term-on-request CMD...              SIGTERMs CMD as soon as its request line is out
// Each ends with CMD's exit status (128 + the signal if CMD was killed).
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kProbeFailed = 125;
constexpr int kSignalBase = 128;
constexpr std::string_view kRequestLine = "- request:";

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "probe: %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(kProbeFailed);
}

int StatusOf(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  return kSignalBase + WTERMSIG(wait_status);
}

[[noreturn]] void Exec(char** argv) {
  execvp(argv[0], argv);
  Fail(std::string("exec ") + argv[0]);
}

int RunAndWait(char** argv) {
  const pid_t child = fork();
  if (child < 0) Fail("fork");
  if (child == 0) Exec(argv);
  int wait_status = 0;
  if (waitpid(child, &wait_status, 0) != child) Fail("waitpid");
  return StatusOf(wait_status);
}

int OpenDevice(const char* path) {
  const int fd = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) Fail(std::string("open ") + path);
  return fd;
}

int RunAs(int argc, char** argv) {
  if (argc < 6) return kProbeFailed;
  std::vector<gid_t> groups;
  const std::string list = argv[4];
  if (list != "-") {
    for (size_t at = 0; at <= list.size();) {
      const size_t comma = list.find(',', at);
      groups.push_back(static_cast<gid_t>(std::stoul(list.substr(at, comma - at))));
      if (comma == std::string::npos) break;
      at = comma + 1;
    }
  }
  if (setgroups(groups.size(), groups.data()) != 0) Fail("setgroups");
  if (setgid(static_cast<gid_t>(std::stoul(argv[3]))) != 0) Fail("setgid");
  if (setuid(static_cast<uid_t>(std::stoul(argv[2]))) != 0) Fail("setuid");
  Exec(argv + 5);
}

// Everything dt510 must change: a fast 8N1 cooked line with flow control and hang-up on close.
void Scramble(int fd) {
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) Fail("tcgetattr");
  tio.c_iflag |= ICRNL | IXON | INPCK | ISTRIP | BRKINT;
  tio.c_oflag |= OPOST | ONLCR;
  tio.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
  tio.c_cflag = (tio.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CLOCAL)) |
                CS8 | HUPCL | CRTSCTS;
  cfsetispeed(&tio, B115200);
  cfsetospeed(&tio, B115200);
  if (tcsetattr(fd, TCSANOW, &tio) != 0) Fail("tcsetattr");
}

// Speed 0 hangs the line up: the driver drops DTR and RTS.
void HangUp(int fd) {
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) Fail("tcgetattr");
  cfsetospeed(&tio, B0);
  if (tcsetattr(fd, TCSANOW, &tio) != 0) Fail("tcsetattr");
}

int Bit(tcflag_t flags, tcflag_t bit) {
  return (flags & bit) == bit ? 1 : 0;
}

std::string Readback(int fd) {
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) Fail("tcgetattr");
  int lines = 0;
  if (ioctl(fd, TIOCMGET, &lines) != 0) Fail("TIOCMGET");
  const tcflag_t size = tio.c_cflag & CSIZE;
  const int bits = size == CS5 ? 5 : size == CS6 ? 6 : size == CS7 ? 7 : 8;
  const speed_t speed = cfgetospeed(&tio);
  const int baud = speed == B9600 ? 9600 : speed == B115200 ? 115200 : speed == B0 ? 0 : -1;
  char text[512];
  std::snprintf(
      text, sizeof text,
      "speed=%d in=%d csize=%d parenb=%d parodd=%d cmspar=%d cstopb=%d cread=%d clocal=%d "
      "hupcl=%d crtscts=%d icanon=%d echo=%d isig=%d iexten=%d opost=%d ixon=%d ixoff=%d "
      "inpck=%d istrip=%d icrnl=%d parmrk=%d brkint=%d vmin=%d vtime=%d\n"
      "dtr=%d rts=%d\n",
      baud, cfgetispeed(&tio) == speed ? 1 : 0, bits, Bit(tio.c_cflag, PARENB),
      Bit(tio.c_cflag, PARODD), Bit(tio.c_cflag, CMSPAR), Bit(tio.c_cflag, CSTOPB),
      Bit(tio.c_cflag, CREAD), Bit(tio.c_cflag, CLOCAL), Bit(tio.c_cflag, HUPCL),
      Bit(tio.c_cflag, CRTSCTS), Bit(tio.c_lflag, ICANON), Bit(tio.c_lflag, ECHO),
      Bit(tio.c_lflag, ISIG), Bit(tio.c_lflag, IEXTEN), Bit(tio.c_oflag, OPOST),
      Bit(tio.c_iflag, IXON), Bit(tio.c_iflag, IXOFF), Bit(tio.c_iflag, INPCK),
      Bit(tio.c_iflag, ISTRIP), Bit(tio.c_iflag, ICRNL), Bit(tio.c_iflag, PARMRK),
      Bit(tio.c_iflag, BRKINT), tio.c_cc[VMIN], tio.c_cc[VTIME], (lines & TIOCM_DTR) ? 1 : 0,
      (lines & TIOCM_RTS) ? 1 : 0);
  return text;
}

int Hold(int argc, char** argv) {
  if (argc < 7 || std::string_view(argv[5]) != "--") return kProbeFailed;
  const int fd = OpenDevice(argv[2]);
  const std::string_view setup = argv[3];
  if (setup == "scramble") {
    Scramble(fd);
  } else if (setup == "b0") {
    HangUp(fd);
  } else if (setup != "keep") {
    return kProbeFailed;
  }
  const int status = RunAndWait(argv + 6);
  const std::string text = Readback(fd);
  FILE* out = std::fopen(argv[4], "w");
  if (out == nullptr || std::fputs(text.c_str(), out) < 0 || std::fclose(out) != 0) Fail(argv[4]);
  close(fd);
  return status;
}

int Lock(int argc, char** argv) {
  if (argc < 5 || std::string_view(argv[3]) != "--") return kProbeFailed;
  const int fd = OpenDevice(argv[2]);
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) Fail("flock");
  const int status = RunAndWait(argv + 4);
  close(fd);
  return status;
}

int TermOnRequest(char** argv) {
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) Fail("pipe");
  const pid_t child = fork();
  if (child < 0) Fail("fork");
  if (child == 0) {
    dup2(pipe_fds[1], STDOUT_FILENO);
    Exec(argv + 2);
  }
  close(pipe_fds[1]);
  std::string seen;
  bool sent = false;
  char buffer[512];
  for (;;) {
    const ssize_t got = read(pipe_fds[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    [[maybe_unused]] const ssize_t ignored = write(STDOUT_FILENO, buffer, static_cast<size_t>(got));
    seen.append(buffer, static_cast<size_t>(got));
    if (!sent && seen.find(kRequestLine) != std::string::npos &&
        seen.find("\r\n", seen.find(kRequestLine)) != std::string::npos) {
      kill(child, SIGTERM);
      sent = true;
    }
  }
  int wait_status = 0;
  if (waitpid(child, &wait_status, 0) != child) Fail("waitpid");
  if (!sent) std::fputs("probe: the request line never came\n", stderr);
  if (WIFSIGNALED(wait_status))
    std::fprintf(stderr, "probe: killed by signal %d\n", WTERMSIG(wait_status));
  return StatusOf(wait_status);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return kProbeFailed;
  const std::string_view mode = argv[1];
  if (mode == "as") return RunAs(argc, argv);
  if (mode == "hold") return Hold(argc, argv);
  if (mode == "lock") return Lock(argc, argv);
  if (mode == "term-on-request") return TermOnRequest(argv);
  return kProbeFailed;
}

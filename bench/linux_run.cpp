// One dt510 run against dt510-meter on a pty, repeated, each beside a run of a bare C master
// doing the same wire job (bare_master.c): wall time above the fixed 500 ms wait and CPU time
// (user + system), medians and ranges, peak RSS, and dt510's ratio to the bare master, as a
// table; then the system calls of one run of each, every thread's counted (strace -f -c), when
// strace is there. Not a test.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

double NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

pid_t Spawn(std::vector<std::string> argv, int stdout_fd) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, stdout_fd, STDOUT_FILENO);
  std::vector<char*> args;
  for (auto& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) {
    std::perror(args[0]);
    std::exit(1);
  }
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// The child's peak resident set, read while it waits for the reply. (Its ru_maxrss would also
// count the spawning process's memory from before the exec.)
double PeakRssKib(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/status";
  FILE* status = std::fopen(path.c_str(), "r");
  if (status == nullptr) return 0;
  char line[256];
  double kib = 0;
  while (std::fgets(line, sizeof line, status) != nullptr)
    if (std::sscanf(line, "VmHWM: %lf kB", &kib) == 1) break;
  std::fclose(status);
  return kib;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Figures {
  std::vector<double> over_wait_ms, cpu_ms, rss_kib;
};

// One run of `argv`; false when it did not end with status 0.
bool Run(const std::vector<std::string>& argv, int null_fd, Figures& figures) {
  const double start = NowMs();
  const pid_t reader = Spawn(argv, null_fd);
  usleep(450000);  // inside the 500 ms wait: the port is open and the reply has arrived
  const double rss = PeakRssKib(reader);
  int status = 0;
  rusage usage{};
  wait4(reader, &status, 0, &usage);
  figures.over_wait_ms.push_back(NowMs() - start - 500.0);
  figures.cpu_ms.push_back(
      static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
      static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3);
  figures.rss_kib.push_back(rss);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  std::fprintf(stderr, "%s failed (status %d)\n", argv[0].c_str(), status);
  return false;
}

std::string Range(const std::vector<double>& values) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f to %.2f", *std::min_element(values.begin(), values.end()),
                *std::max_element(values.begin(), values.end()));
  return text;
}

void Row(const char* figure, const char* unit, const std::vector<double>& dt510,
         const std::vector<double>& bare) {
  const double a = Median(dt510);
  const double b = Median(bare);
  std::printf("| %-26s | %7.2f %-3s | %-14s | %7.2f %-3s | %-14s | %5.2f |\n", figure, a, unit,
              Range(dt510).c_str(), b, unit, Range(bare).c_str(), b != 0 ? a / b : 0.0);
}

// The system calls of one run of `argv` under strace -f -c: the calls column of its total
// line, or -1 without strace.
long SystemCalls(const std::vector<std::string>& argv, int null_fd) {
  const std::string summary = "/tmp/dt510-bench-strace." + std::to_string(getpid());
  std::vector<std::string> traced = {"/usr/bin/strace", "-f", "-c", "-o", summary};
  if (access(traced[0].c_str(), X_OK) != 0) return -1;
  traced.insert(traced.end(), argv.begin(), argv.end());
  int status = 0;
  waitpid(Spawn(traced, null_fd), &status, 0);
  FILE* file = std::fopen(summary.c_str(), "r");
  if (file == nullptr) return -1;
  char line[256];
  long calls = -1;
  while (std::fgets(line, sizeof line, file) != nullptr) {
    double share = 0;
    double seconds = 0;
    long per_call = 0;
    long count = 0;
    if (std::strstr(line, " total") != nullptr &&
        std::sscanf(line, "%lf %lf %ld %ld", &share, &seconds, &per_call, &count) == 4)
      calls = count;
  }
  std::fclose(file);
  unlink(summary.c_str());
  return calls;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s DT510 BARE-MASTER DT510-METER PTY-PATH [RUNS]\n", argv[0]);
    return 2;
  }
  const int runs = argc > 5 ? std::atoi(argv[5]) : 21;
  int ready[2];
  if (pipe(ready) != 0) return 1;
  const pid_t meter =
      Spawn({argv[3], "--pty", argv[4], "--values", "1234,-100,0,32767,-32768,200"}, ready[1]);
  close(ready[1]);
  char line[256];
  if (read(ready[0], line, sizeof line) <= 0) {
    std::fprintf(stderr, "dt510-meter did not start\n");
    return 1;
  }
  const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  Figures dt510, bare;
  bool ok = true;
  // Taken in turns, so that both meet the same state of the machine.
  for (int i = 0; i < runs && ok; ++i)
    ok = Run({argv[1]}, null_fd, dt510) && Run({argv[2], argv[4]}, null_fd, bare);
  const long dt510_calls = ok ? SystemCalls({argv[1]}, null_fd) : -1;
  const long bare_calls = ok ? SystemCalls({argv[2], argv[4]}, null_fd) : -1;
  kill(meter, SIGTERM);
  waitpid(meter, nullptr, 0);
  if (!ok) return 1;
  std::printf("dt510 and a bare C master against dt510-meter on a pty, %d runs each (medians)\n",
              runs);
  std::printf(
      "| figure                     | dt510       | range          | bare master | range       "
      "   | ratio |\n");
  std::printf(
      "|----------------------------|-------------|----------------|-------------|-------------"
      "---|-------|\n");
  Row("time over the 500 ms wait", "ms", dt510.over_wait_ms, bare.over_wait_ms);
  Row("CPU time (user + sys)", "ms", dt510.cpu_ms, bare.cpu_ms);
  Row("peak RSS (VmHWM at 450 ms)", "KiB", dt510.rss_kib, bare.rss_kib);
  if (dt510_calls >= 0 && bare_calls >= 0)
    std::printf("| %-26s | %7ld     | %-14s | %7ld     | %-14s | %5.2f |\n",
                "system calls (strace -f -c)", dt510_calls, "one run", bare_calls, "one run",
                bare_calls != 0 ? static_cast<double>(dt510_calls) / bare_calls : 0.0);
  else
    std::printf("(no strace: the system calls are not counted)\n");
  return 0;
}

// One dt510 run against dt510-meter on a pty, repeated: median wall time above the fixed
// 500 ms wait, CPU time (user + system) and peak RSS, as a table. Not a test.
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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s DT510 DT510-METER PTY-PATH [RUNS]\n", argv[0]);
    return 2;
  }
  const int runs = argc > 4 ? std::atoi(argv[4]) : 21;
  int ready[2];
  if (pipe(ready) != 0) return 1;
  const pid_t meter =
      Spawn({argv[2], "--pty", argv[3], "--values", "1234,-100,0,32767,-32768,200"}, ready[1]);
  close(ready[1]);
  char line[256];
  if (read(ready[0], line, sizeof line) <= 0) {
    std::fprintf(stderr, "dt510-meter did not start\n");
    return 1;
  }
  const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  std::vector<double> wall_ms, cpu_ms, rss_kib;
  for (int i = 0; i < runs; ++i) {
    const double start = NowMs();
    const pid_t reader = Spawn({argv[1]}, null_fd);
    usleep(450000);  // inside the 500 ms wait: the port is open and the reply has arrived
    const double rss = PeakRssKib(reader);
    int status = 0;
    rusage usage{};
    wait4(reader, &status, 0, &usage);
    wall_ms.push_back(NowMs() - start);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "run %d failed (status %d)\n", i, status);
      kill(meter, SIGTERM);
      return 1;
    }
    cpu_ms.push_back(static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3);
    rss_kib.push_back(rss);
  }
  kill(meter, SIGTERM);
  waitpid(meter, nullptr, 0);
  std::printf("dt510 against dt510-meter on a pty, %d runs (medians)\n", runs);
  std::printf("| figure                     | value      |\n");
  std::printf("|----------------------------|------------|\n");
  std::printf("| wall time above the 500 ms | %6.2f ms |\n", Median(wall_ms) - 500.0);
  std::printf("| CPU time (user + sys)      | %6.2f ms |\n", Median(cpu_ms));
  std::printf("| peak RSS (VmHWM at 450 ms) | %6.0f KiB |\n", Median(rss_kib));
  return 0;
}

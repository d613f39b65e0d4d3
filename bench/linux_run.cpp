// One dt510 run, one run of a bare C master doing the same wire job (bare_master.c) and, when
// given, one mbpoll run reading the same registers over RTU, repeated in rounds of each in
// turn against the pymodbus slaves that linux_run.sh starts: the wall time above the fixed
// 500 ms wait (mbpoll has none: its whole run), the CPU time (user + system), medians and
// ranges; the peak RSS, each program's own (VmHWM read as it exits); the system calls of one
// run (strace -f -c); the ratios; and whether dt510 meets its aims. Not a test.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int kRssRuns = 5;
// RTU, as mbpoll speaks it, at 9600 bit/s 8E1; one read of holding registers 100 to 105 (from
// 0) of slave 1, as dt510's.
constexpr const char* kMbpollOptions[] = {"-m",   "rtu", "-b",  "9600", "-d", "8",  "-P",
                                          "even", "-s",  "1",   "-a",   "1",  "-t", "4",
                                          "-0",   "-r",  "100", "-c",   "6",  "-1"};

double NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

std::vector<char*> Args(std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (auto& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  return args;
}

pid_t Spawn(std::vector<std::string> argv, int stdout_fd) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, stdout_fd, STDOUT_FILENO);
  std::vector<char*> args = Args(argv);
  pid_t pid = -1;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) {
    std::perror(args[0]);
    std::exit(1);
  }
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Program {
  const char* name;
  std::vector<std::string> argv;
  double wait_ms;  // the fixed wait inside a run, taken off its wall time
  std::vector<double> over_wait_ms, cpu_ms, rss_kib;
  long calls = -1;
};

bool Succeeded(const Program& program, int status) {
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  std::fprintf(stderr, "%s failed (status %d)\n", program.name, status);
  return false;
}

// One timed run; false when it did not end with status 0.
bool TimedRun(Program& program, int null_fd) {
  const double start = NowMs();
  const pid_t child = Spawn(program.argv, null_fd);
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  program.over_wait_ms.push_back(NowMs() - start - program.wait_ms);
  program.cpu_ms.push_back(
      static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
      static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3);
  return Succeeded(program, status);
}

double VmHwmKib(pid_t pid) {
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

// One run stopped as it exits, its memory still there, to read its peak resident set: its
// own, from its exec on (a rusage's maxrss would also count what the process held before the
// exec). Not timed: the stops cost time.
bool RssRun(Program& program, int null_fd) {
  std::vector<std::string> argv = program.argv;
  std::vector<char*> args = Args(argv);
  const pid_t child = fork();
  if (child == 0) {
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    dup2(null_fd, STDOUT_FILENO);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);  // stopped at the exec
  ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL);
  ptrace(PTRACE_CONT, child, nullptr, nullptr);
  double kib = 0;
  while (waitpid(child, &status, 0) == child && WIFSTOPPED(status)) {
    int deliver = 0;
    if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8)))
      kib = VmHwmKib(child);
    else
      deliver = WSTOPSIG(status);
    ptrace(PTRACE_CONT, child, nullptr, deliver);
  }
  program.rss_kib.push_back(kib);
  return Succeeded(program, status);
}

// The system calls of one run under strace -f -c: the calls column of its total line, or -1
// without strace.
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

std::string Cell(const std::vector<double>& values, const char* unit) {
  char text[96];
  std::snprintf(text, sizeof text, "%.2f %s (%.2f to %.2f)", Median(values), unit,
                *std::min_element(values.begin(), values.end()),
                *std::max_element(values.begin(), values.end()));
  return text;
}

std::string Ratio(double a, double b) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", b != 0 ? a / b : 0.0);
  return text;
}

void Row(const char* figure, const std::vector<Program>& programs,
         std::vector<double> Program::*values, const char* unit) {
  std::printf("| %s", figure);
  for (const Program& program : programs) {
    std::string cell = Cell(program.*values, unit);
    if (program.wait_ms == 0 && values == &Program::over_wait_ms)
      cell += ", its whole run: no fixed wait";
    std::printf(" | %s", cell.c_str());
  }
  const double dt510 = Median(programs[0].*values);
  for (size_t i = 1; i < programs.size(); ++i)
    std::printf(" | %s", Ratio(dt510, Median(programs[i].*values)).c_str());
  std::printf(" |\n");
}

void Aim(const char* what, bool met) {
  std::printf("- %s: %s\n", what, met ? "met" : "missed");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 && argc != 7) {
    std::fprintf(stderr, "usage: %s ROUNDS DT510 BARE-MASTER PTY [MBPOLL RTU-PTY]\n", argv[0]);
    return 2;
  }
  const int rounds = std::atoi(argv[1]);
  std::vector<Program> programs = {{"dt510", {argv[2]}, 500.0, {}, {}, {}},
                                   {"bare C master", {argv[3], argv[4]}, 500.0, {}, {}, {}}};
  if (argc == 7) {
    Program mbpoll{"mbpoll", {argv[5]}, 0.0, {}, {}, {}};
    mbpoll.argv.insert(mbpoll.argv.end(), std::begin(kMbpollOptions), std::end(kMbpollOptions));
    mbpoll.argv.emplace_back(argv[6]);
    programs.push_back(mbpoll);
  }
  const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  // In turns, so that each meets the same state of the machine.
  for (int i = 0; i < rounds; ++i)
    for (Program& program : programs)
      if (!TimedRun(program, null_fd)) return 1;
  for (int i = 0; i < kRssRuns; ++i)
    for (Program& program : programs)
      if (!RssRun(program, null_fd)) return 1;
  for (Program& program : programs) program.calls = SystemCalls(program.argv, null_fd);

  std::printf("%d rounds of each in turn (medians, ranges); peak RSS of %d runs\n\n", rounds,
              kRssRuns);
  std::printf("| figure");
  for (const Program& program : programs) std::printf(" | %s", program.name);
  for (size_t i = 1; i < programs.size(); ++i) std::printf(" | dt510 / %s", programs[i].name);
  std::printf(" |\n|---");
  for (size_t i = 1; i < 2 * programs.size(); ++i) std::printf("|---");
  std::printf("|\n");
  Row("time over the 500 ms wait", programs, &Program::over_wait_ms, "ms");
  Row("CPU time (user + sys)", programs, &Program::cpu_ms, "ms");
  Row("peak RSS (VmHWM at exit)", programs, &Program::rss_kib, "KiB");
  std::printf("| system calls of one run (strace -f -c)");
  for (const Program& program : programs) std::printf(" | %ld", program.calls);
  for (size_t i = 1; i < programs.size(); ++i)
    std::printf(" | %s", Ratio(static_cast<double>(programs[0].calls),
                               static_cast<double>(programs[i].calls))
                             .c_str());
  std::printf(" |\n\n");

  const Program& dt510 = programs[0];
  const Program& bare = programs[1];
  Aim("time over the wait within 1.05 times the bare master's",
      Median(dt510.over_wait_ms) <= 1.05 * Median(bare.over_wait_ms));
  Aim("CPU time within 1.15 times the bare master's",
      Median(dt510.cpu_ms) <= 1.15 * Median(bare.cpu_ms));
  Aim("peak RSS at most 800 KiB", Median(dt510.rss_kib) <= 800);
  if (programs.size() > 2) {
    const Program& mbpoll = programs[2];
    Aim("CPU time below mbpoll's", Median(dt510.cpu_ms) < Median(mbpoll.cpu_ms));
    if (dt510.calls >= 0 && mbpoll.calls >= 0)
      Aim("no more system calls than mbpoll", dt510.calls <= mbpoll.calls);
  } else {
    std::printf("(no mbpoll: apt-get install mbpoll to compare with it)\n");
  }
  if (dt510.calls < 0) std::printf("(no strace: the system calls are not counted)\n");
  return 0;
}

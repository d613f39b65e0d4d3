// What every tool answers to -h, --help, -V and --version, the status and the line when stdout
// cannot take the answer, and the options that no tool takes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "child_process.h"
#include "program/version.h"

namespace linux_test {
namespace {

struct Answer {
  std::string out;
  int status = -1;
};

// Runs the command through the shell and collects its stdout. Status -1 means that the pipe could
// not be opened or that the shell did not exit normally.
Answer RunCommand(const std::string& command) {
  Answer answer;
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return answer;
  char buffer[4096];
  // Reading to end of file comes before pclose, which waits for the shell: a command blocked on a
  // full pipe could not end.
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    answer.out.append(buffer, n);
  const int wait_status = pclose(pipe);
  answer.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  return answer;
}

struct Tool {
  const char* name;
  const char* path;
};

const Tool kTools[] = {
    {"dt510", DT510_PTY_TEST},
    {"dt510-sim", DT510_SIM},
    {"dt510-meter", DT510_METER},
};

TEST(ToolsCommandLine, HelpAndVersionInBothSpellings) {
  for (const Tool& tool : kTools) {
    for (const char* option : {"-h", "--help"}) {
      SCOPED_TRACE(std::string(tool.name) + " " + option);
      const Answer help = RunCommand(std::string(tool.path) + " " + option);
      EXPECT_EQ(help.status, 0);
      // Searching backwards from position 0 can match only at the very start, so 0 means the
      // output begins with the usage line.
      EXPECT_EQ(help.out.rfind("usage: " + std::string(tool.name) + " ", 0), 0u) << help.out;
      EXPECT_NE(help.out.find("-V, --version"), std::string::npos) << help.out;
    }
    for (const char* option : {"-V", "--version"}) {
      SCOPED_TRACE(std::string(tool.name) + " " + option);
      const Answer version = RunCommand(std::string(tool.path) + " " + option);
      EXPECT_EQ(version.status, 0);
      // The whole output is compared, so an extra line fails too.
      EXPECT_EQ(version.out, std::string(tool.name) + " " DT510_VERSION "\n");
    }
  }
}

constexpr double kRunTimeoutS = 30;

enum class Stdout {
  kFullDisk,    // /dev/full: ENOSPC
  kOverLimit,   // a file under `ulimit -f 0`: EFBIG, where SIGXFSZ would end the process
  kReaderGone,  // a pipe whose read end is closed: EPIPE
};

// `argv` run with its stdout on `where`.
Exit RunTo(std::vector<std::string> argv, Stdout where, std::string& err) {
  ChildSetup setup;
  int pipe_fds[2] = {-1, -1};
  switch (where) {
    case Stdout::kFullDisk:
      setup.stdout_path = "/dev/full";
      break;
    case Stdout::kOverLimit: {
      std::string command = "ulimit -f 0; exec";
      for (const std::string& arg : argv) command += " '" + arg + "'";
      argv = {"/bin/sh", "-c", command + " >" DT510_BUILD_TREE "/tools_over_limit.out"};
      break;
    }
    case Stdout::kReaderGone:
      if (pipe(pipe_fds) != 0) return {};
      close(pipe_fds[0]);
      setup.stdout_fd = pipe_fds[1];
      break;
  }
  ChildProcess child(argv, setup);
  if (pipe_fds[1] >= 0) close(pipe_fds[1]);
  const Exit end = child.Wait(kRunTimeoutS);
  err = child.Stderr();
  return end;
}

// Help, version, a report and a record that stdout did not take: status 1, not 0, and one line
// that says which and why; a reader that went away is the one quiet case.
TEST(ToolsCommandLine, AnswersThatCannotBeWrittenEndWithOneAndOneLine) {
  struct What {
    const char* tool;
    std::vector<std::string> argv;
    const char* what;
  };
  const What kWhats[] = {
      {"dt510", {DT510_PTY_TEST, "--help"}, "help"},
      {"dt510", {DT510_PTY_TEST, "-V"}, "version"},
      {"dt510-sim", {DT510_SIM, "-h"}, "help"},
      {"dt510-sim", {DT510_SIM, "--version"}, "version"},
      {"dt510-sim", {DT510_SIM}, "report"},
      {"dt510-sim", {DT510_SIM, "--format=json"}, "record"},
      {"dt510-sim", {DT510_SIM, "--check", "--format", "csv"}, "record"},
      {"dt510-meter", {DT510_METER, "--help"}, "help"},
      {"dt510-meter", {DT510_METER, "-V"}, "version"},
  };
  const struct {
    Stdout where;
    const char* reason;  // nullptr: no line at all
  } kEnds[] = {
      {Stdout::kFullDisk, "No space left on device"},
      {Stdout::kOverLimit, "File too large"},
      {Stdout::kReaderGone, nullptr},
  };
  for (const What& w : kWhats) {
    for (const auto& e : kEnds) {
      SCOPED_TRACE(w.argv.back() + " " + std::to_string(static_cast<int>(e.where)));
      std::string err;
      const Exit end = RunTo(w.argv, e.where, err);
      EXPECT_TRUE(end.exited) << "killed by signal " << end.signal;
      EXPECT_EQ(end.status, 1);
      EXPECT_EQ(err, e.reason == nullptr ? std::string()
                                         : std::string(w.tool) + ": cannot write the " + w.what +
                                               ": " + e.reason + "\n");
    }
  }
}

// Options are matched whole: an abbreviation of one is refused before anything runs, as any
// option a tool does not know.
TEST(ToolsCommandLine, AbbreviationsAreRefused) {
  const struct {
    std::vector<std::string> argv;
    const char* named;  // in the usage line
  } kCases[] = {
      {{DT510_PTY_TEST, "--form=json"}, "'--form=json'"},
      {{DT510_PTY_TEST, "--che"}, "'--che'"},
      {{DT510_PTY_TEST, "--format=csv", "--no-head"}, "'--no-head'"},
      {{DT510_PTY_TEST, "--hel"}, "'--hel'"},
      {{DT510_SIM, "--form=json"}, "'--form=json'"},
      {{DT510_SIM, "--form", "json"}, "'--form'"},
      {{DT510_SIM, "--che"}, "'--che'"},
      {{DT510_SIM, "--val=0,0,0,0,0,0"}, "'--val=0,0,0,0,0,0'"},
      {{DT510_SIM, "--scen", "silent"}, "'--scen'"},
      {{DT510_SIM, "--vers"}, "'--vers'"},
      {{DT510_METER, "--tc", "127.0.0.1:0"}, "'--tc'"},
      {{DT510_METER, "--tcp=127.0.0.1:0", "--verb"}, "'--verb'"},
      {{DT510_METER, "--tcp=127.0.0.1:0", "--time=1"}, "'--time=1'"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.argv[1]);
    ChildProcess child(c.argv);
    const Exit end = child.Wait(kRunTimeoutS);
    EXPECT_EQ(end.status, 64);
    EXPECT_EQ(child.Stdout(), "");
    EXPECT_NE(child.Stderr().find(c.named), std::string::npos) << child.Stderr();
  }
}

}  // namespace
}  // namespace linux_test

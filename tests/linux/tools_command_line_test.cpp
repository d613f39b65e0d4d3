// What every tool answers to -h, --help, -V and --version, and the status when stdout cannot
// take the answer.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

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

// A full disk: the answer did not go out, so the status is 1, not 0.
TEST(ToolsCommandLine, HelpOrVersionThatCannotBeWrittenIsStatusOne) {
  for (const Tool& tool : kTools) {
    for (const char* option : {"--help", "-V"}) {
      SCOPED_TRACE(std::string(tool.name) + " " + option);
      // Writes to /dev/full fail with ENOSPC. The echo still writes to the pipe, so the tool's
      // status is read from the output; the status field would hold that of echo.
      EXPECT_EQ(RunCommand(std::string(tool.path) + " " + option + " >/dev/full; echo $?").out,
                "1\n");
    }
  }
}

}  // namespace
}  // namespace linux_test

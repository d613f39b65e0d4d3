// The dt510-sim program itself: its stdout and exit status.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "expected_reports.h"

namespace spine_test {
namespace {

struct ToolRun {
  std::string out;
  int status;
};

ToolRun RunTool(const std::string& args) {
  const std::string command = std::string(DT510_SIM) + " " + args + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  ToolRun run{"", -1};
  if (pipe == nullptr) return run;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, n);
  const int wait_status = pclose(pipe);
  run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  return run;
}

TEST(Dt510SimTool, WorkedExampleOnStdoutByteForByte) {
  const ToolRun run = RunTool("--values 1234,-100,0,32767,-32768,200");
  EXPECT_EQ(run.out, fixtures::kWorkedExampleReport);
  EXPECT_EQ(run.status, 0);
}

TEST(Dt510SimTool, ScenarioAndHelp) {
  const ToolRun silent = RunTool("--scenario silent --values 0,0,0,0,0,0");
  EXPECT_EQ(silent.out, fixtures::kSilentMeterReport);
  EXPECT_EQ(silent.status, 0);
  const ToolRun help = RunTool("--help");
  EXPECT_EQ(help.out.rfind("usage: dt510-sim", 0), 0u);
  EXPECT_EQ(help.status, 0);
}

TEST(Dt510SimTool, BadOptionsAreAUsageErrorWithNothingOnStdout) {
  for (const char* args : {"--bogus", "--values 1,2,3", "--values", "--scenario nope",
                           "--values 1,2,3,4,5,70000", "extra"}) {
    const ToolRun run = RunTool(args);
    EXPECT_EQ(run.status, 64) << args;
    EXPECT_EQ(run.out, "") << args;
  }
}

}  // namespace
}  // namespace spine_test

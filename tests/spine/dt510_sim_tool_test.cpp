// The dt510-sim program itself: its stdout and exit status.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "expected_reports.h"
#include "program/version.h"

namespace spine_test {
namespace {

// Text of the one captured stream and the exit status. A status of -1 means the tool could not be
// started or did not exit normally, so it matches none of the statuses the tests expect.
struct ToolRun {
  std::string out;
  int status;
};

// `streams` picks what is read: stdout alone, or stderr alone with "2>&1 >/dev/null".
ToolRun RunTool(const std::string& args, const char* streams = "2>/dev/null") {
  // The shell splits `args` into words and applies `streams`. In "2>&1 >/dev/null" the order
  // matters: stderr takes over the pipe first, then stdout is discarded; the other way round both
  // would be lost.
  const std::string command = std::string(DT510_SIM) + " " + args + " " + streams;
  FILE* pipe = popen(command.c_str(), "r");
  ToolRun run{"", -1};
  if (pipe == nullptr) return run;
  char buffer[4096];
  // Reads to the end before pclose, so a long report cannot leave the tool blocked on a full pipe.
  // Appending by count keeps NUL bytes and a short last block intact.
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, n);
  const int wait_status = pclose(pipe);
  // pclose returns a wait status, not the exit code; a tool ended by a signal has no exit code and
  // gives -1.
  run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  return run;
}

TEST(Dt510SimTool, WorkedExampleOnStdoutByteForByte) {
  const ToolRun run = RunTool("--values 1234,-100,0,32767,-32768,200");
  EXPECT_EQ(run.out, fixtures::kWorkedExampleReport);
  EXPECT_EQ(run.status, 0);
}

// Both spellings of a value, and "--" ending the options, give the same run; the help lists
// every scenario the meter has.
TEST(Dt510SimTool, ScenarioHelpAndVersion) {
  for (const char* args :
       {"--scenario silent --values 0,0,0,0,0,0", "--scenario=silent --values=0,0,0,0,0,0 --"}) {
    const ToolRun silent = RunTool(args);
    // A meter that never answers is still a completed run: the report says so and the status stays
    // 0.
    EXPECT_EQ(silent.out, fixtures::kSilentMeterReport) << args;
    EXPECT_EQ(silent.status, 0) << args;
  }
  const ToolRun help = RunTool("--help");
  EXPECT_EQ(help.out.rfind("usage: dt510-sim", 0), 0u);
  EXPECT_NE(help.out.find("Exit status"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("  --scenario     normal, silent, late,"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find(" flood or wrong-format\n"), std::string::npos) << help.out;
  EXPECT_EQ(help.status, 0);
  const ToolRun version = RunTool("--version");
  EXPECT_EQ(version.out, "dt510-sim " DT510_VERSION "\n");
  EXPECT_EQ(version.status, 0);
}

// A usage error: nothing on stdout, status 64 (EX_USAGE), and on stderr exactly the reason and
// a pointer to --help.
TEST(Dt510SimTool, BadOptionsAreAUsageErrorWithNothingOnStdout) {
  struct Case {
    // `reason` need only occur somewhere in the first line of stderr, so a bare "--values" pins
    // the option but not the wording.
    const char* args;
    const char* reason;
  };
  const Case cases[] = {
      {"--bogus", "unknown option '--bogus'"},
      {"--values 1,2,3", "--values"},
      {"--values=1,2,3", "--values"},
      {"--values", "no value after '--values'"},
      {"--scenario nope", "unknown scenario 'nope'"},
      {"--scenario=nope", "unknown scenario 'nope'"},
      {"--values 1,2,3,4,5,70000", "--values"},
      {"extra", "unexpected argument 'extra'"},
      {"-- --help", "unexpected argument '--help'"},
      {"--help=yes", "unknown option '--help=yes'"},
      {"--format=xml", "unknown format 'xml'"},
      {"--format=csvjson", "unknown format 'csvjson'"},
      {"--format_json", "unknown option '--format_json'"},
      {"--format", "no value after '--format' (json or csv)"},
      {"--format=json --format=csv", "a second format 'csv'"},
      {"--no-header", "'--no-header' is only for --format=csv"},
      {"--format json --no-header", "'--no-header' is only for --format=csv"},
      {"--check=yes", "unknown option '--check=yes'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const ToolRun run = RunTool(c.args);
    EXPECT_EQ(run.status, 64);
    EXPECT_EQ(run.out, "");
    // A second run, because RunTool captures one stream at a time.
    const std::string error = RunTool(c.args, "2>&1 >/dev/null").out;
    EXPECT_EQ(error.rfind("dt510-sim: ", 0), 0u) << error;
    // Keeps the newline. Without one, npos + 1 wraps to 0, `first` is empty and the search for the
    // reason fails.
    const std::string first = error.substr(0, error.find('\n') + 1);
    EXPECT_NE(first.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(error.substr(first.size()), "Try 'dt510-sim --help' for more information.\n");
  }
}

}  // namespace
}  // namespace spine_test

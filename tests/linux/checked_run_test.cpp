// dt510 on Linux with --check and --format against dt510-meter on a pty, and the first errors
// that help: a missing device says how to name the right one, a refused one names the group
// that owns it, a name with a line feed or an escape stays one terminal-safe line, and a reader
// that goes away ends the run quietly.
#include <grp.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "child_process.h"
#include "core/seam.h"
#include "expected_reports.h"
#include "meter_case.h"

namespace linux_test {
namespace {

constexpr double kRunTimeoutS = 30;

class CheckedRun : public ::testing::Test, public fixtures::MeterCase {
 protected:
  CheckedRun() : MeterCase(DT510_PTY_PATH) {}

  void TearDown() override { meter_.reset(); }

  struct Run {
    std::string out;
    std::string err;
    int status = -1;
  };

  static Run Dt510(std::vector<std::string> args, const ChildSetup& setup = {}) {
    args.insert(args.begin(), DT510_PTY_TEST);
    ChildProcess reader(args, setup);
    const Exit end = reader.Wait(kRunTimeoutS);
    return {reader.Stdout(), reader.Stderr(), end.exited ? end.status : -1};
  }
};

ChildSetup WithCom1(const std::string& device) {
  ChildSetup setup;
  setup.environment = {"DT510_COM1=" + device};
  return setup;
}

// The time of the reading is the run's; every other byte is fixed.
std::string WithoutTime(const std::string& record) {
  return std::regex_replace(record, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)"), "TIME");
}

TEST_F(CheckedRun, CheckJudgesTheReplyAndLeavesStdoutAlone) {
  struct Case {
    const char* scenario;
    int status;
    const char* line;  // on stderr
  };
  const Case cases[] = {
      {"normal", ExitOk, ""},
      {"silent", 69, "dt510: no reply from the meter within 500 ms\n"},
      {"bad-lrc", 76, "dt510: bad LRC: the frame says BA, its bytes give B9\n"},
      {"exception", 76, "dt510: the meter answered with exception 02 (illegal data address)\n"},
      {"chatter", 76, "dt510: 1 byte outside the frame, ahead of its ':'\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scenario);
    StartMeter({"--scenario", c.scenario, "--values", fixtures::kWorkedExampleMeterValues});
    const Run plain = Dt510({});
    const Run checked = Dt510({"--check"});
    EXPECT_EQ(plain.status, ExitOk);
    EXPECT_EQ(checked.status, c.status);
    EXPECT_EQ(checked.out, plain.out);
    EXPECT_EQ(checked.err, c.line);
    TearDown();
    meter_.reset();
  }
}

TEST_F(CheckedRun, RecordsInsteadOfTheReport) {
  StartMeter({"--values", fixtures::kWorkedExampleMeterValues});
  const Run json = Dt510({"--format=json", "--check"});
  EXPECT_EQ(json.status, ExitOk) << json.err;
  EXPECT_EQ(WithoutTime(json.out),
            "{\"time\":\"TIME\",\"slave\":1,\"state\":\"ok\","
            "\"registers\":[1234,-100,0,32767,-32768,200],\"P\":112.98,\"Q\":-9.16,\"S\":0.00,"
            "\"Urms\":367.70,\"Irms\":-8.16,\"cosFi\":0.01,\"request\":\":01030064000692\","
            "\"response\":\":01030C04D2FF9C00007FFF800000C8B9\"}\n");
  const Run csv = Dt510({"--format", "csv", "--no-header"});
  EXPECT_EQ(csv.status, ExitOk) << csv.err;
  EXPECT_EQ(WithoutTime(csv.out),
            "TIME,1,ok,1234,-100,0,32767,-32768,200,112.98,-9.16,0.00,367.70,-8.16,0.01,"
            ":01030064000692,:01030C04D2FF9C00007FFF800000C8B9\n");
  TearDown();
  StartMeter({"--scenario", "silent"});
  const Run none = Dt510({"--check", "--format=csv"});
  EXPECT_EQ(none.status, 69);
  EXPECT_EQ(WithoutTime(none.out),
            "time,slave,state,r40101,r40102,r40103,r40104,r40105,r40106,P,Q,S,Urms,Irms,cosFi,"
            "request,response\nTIME,1,none,,,,,,,,,,,,,:01030064000692,\n");
  EXPECT_EQ(none.err, "dt510: no reply from the meter within 500 ms\n");
}

// A record that stdout does not take: the run read the meter, but ends with 1 and one line,
// with --check too; a reader that went away gets no line.
TEST_F(CheckedRun, RecordThatCannotBeWrittenEndsWithOne) {
  StartMeter({"--values", fixtures::kWorkedExampleMeterValues});
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  close(pipe_fds[0]);
  const auto stdout_to = [](const std::string& path, int fd) {
    ChildSetup setup;
    setup.stdout_path = path;
    setup.stdout_fd = fd;
    return setup;
  };
  const struct {
    std::vector<std::string> args;
    ChildSetup setup;
    const char* line;
  } kCases[] = {
      {{"--format=json"},
       stdout_to("/dev/full", -1),
       "dt510: cannot write the record: No space left on device\n"},
      {{"--check", "--format", "csv"},
       stdout_to("/dev/full", -1),
       "dt510: cannot write the record: No space left on device\n"},
      {{"--format=json", "--check"}, stdout_to("", pipe_fds[1]), ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.args[0]);
    const Run run = Dt510(c.args, c.setup);
    EXPECT_EQ(run.status, ExitConsoleFailed);
    EXPECT_EQ(run.err, c.line);
  }
  close(pipe_fds[1]);
}

// A reader that takes one line and goes: the next line meets EPIPE, and the run ends with 1
// and not a word.
TEST_F(CheckedRun, ReaderThatGoesAwayEndsTheRunQuietly) {
  StartMeter({});
  ChildProcess pipeline(
      {"/bin/bash", "-c",
       std::string(DT510_PTY_TEST) + " | head -1 >/dev/null; echo \"status ${PIPESTATUS[0]}\""});
  const Exit end = pipeline.Wait(kRunTimeoutS);
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(pipeline.Stdout(), "status 1\n");
  EXPECT_EQ(pipeline.Stderr(), "");
}

TEST_F(CheckedRun, MissingDeviceSaysHowToNameTheRightOne) {
  const std::string missing = std::string(DT510_BUILD_TREE) + "/no-such-tty";
  const Run run = Dt510({}, WithCom1(missing));
  EXPECT_EQ(run.status, ExitDeviceFailed);
  EXPECT_EQ(run.err, "dt510: COM1 (" + missing +
                         "): no such device; name the meter's port in DT510_COM1, e.g. "
                         "DT510_COM1=/dev/ttyUSB0 dt510\n");
}

// A line feed and an escape sequence in the name: one line, each shown as \xNN, and no ESC byte
// reaches the terminal, on stderr and in --help.
TEST_F(CheckedRun, DeviceNameStaysOneTerminalSafeLine) {
  const std::string name = std::string(DT510_BUILD_TREE) + "/x\ny\x1b[31m";
  const std::string shown = std::string(DT510_BUILD_TREE) + "/x\\x0Ay\\x1B[31m";
  const Run run = Dt510({}, WithCom1(name));
  EXPECT_EQ(run.status, ExitDeviceFailed);
  EXPECT_EQ(run.err.find('\x1b'), std::string::npos);
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  EXPECT_TRUE(run.err.starts_with("dt510: COM1 (" + shown + "): no such device")) << run.err;
  const Run help = Dt510({"--help"}, WithCom1(name));
  EXPECT_EQ(help.status, ExitOk);
  EXPECT_EQ(help.out.find('\x1b'), std::string::npos);
  EXPECT_NE(help.out.find("COM1 is wired to " + shown + " (from DT510_COM1"), std::string::npos)
      << help.out;
}

// An ordinary user and a device of a group that user is not in: the line names the group and
// the usermod line for it.
TEST_F(CheckedRun, RefusedDeviceNamesItsGroup) {
  if (geteuid() != 0 || std::string(DT510_SETPRIV).empty())
    GTEST_SKIP() << "needs root and setpriv to run as another user";
  const group* mail = getgrnam("mail");
  ASSERT_NE(mail, nullptr);
  StartMeter({});
  char device[PATH_MAX];
  ASSERT_NE(realpath(DT510_PTY_PATH, device), nullptr);
  ASSERT_EQ(chown(device, 0, mail->gr_gid), 0);
  ASSERT_EQ(chmod(device, 0660), 0);
  ChildProcess reader(
      {DT510_SETPRIV, "--reuid=65534", "--regid=65534", "--clear-groups", "--", DT510_PTY_TEST});
  const Exit end = reader.Wait(kRunTimeoutS);
  EXPECT_EQ(end.status, ExitDeviceFailed);
  EXPECT_EQ(reader.Stderr(), std::string("dt510: COM1 (") + DT510_PTY_PATH +
                                 "): permission denied (the device belongs to the group mail; "
                                 "add your user to it: sudo usermod -aG mail \"$USER\", then "
                                 "log in again)\n");
}

}  // namespace
}  // namespace linux_test

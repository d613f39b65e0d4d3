// dt510 built for a pty in the build tree, against dt510-meter serving that pty: the report
// byte for byte, the meter's faults, and every way the run can end.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "child_process.h"
#include "core/seam.h"
#include "expected_reports.h"
#include "meter_case.h"
#include "next_reader.h"
#include "port_probe.h"
#include "tty_probe.h"

namespace linux_test {
namespace {

constexpr double kStartTimeoutS = 10;
constexpr double kRunTimeoutS = 30;
// The pymodbus slave's status when Debian's python3-pymodbus is not there.
constexpr int kSkipStatus = 77;

using fixtures::kReportHead;
using fixtures::kWorkedExampleReply;
using fixtures::kZeroValues;

// The text of the line that starts with `label`, without its CR LF; npos-safe.
std::string LineAfter(const std::string& text, const std::string& label) {
  const size_t start = text.find(label);
  if (start == std::string::npos) return "<missing>";
  const size_t end = text.find("\r\n", start);
  return text.substr(start + label.size(), end - start - label.size());
}

ChildSetup WithEnvironment(const std::string& entry) {
  ChildSetup setup;
  setup.environment = {entry};
  return setup;
}

class MeasurementPty : public ::testing::Test, public fixtures::MeterCase {
 protected:
  MeasurementPty() : MeterCase(DT510_PTY_PATH) {}

  void TearDown() override {
    if (!meter_) return;
    meter_->Stop();
    EXPECT_TRUE(meter_->EndedCleanly()) << "dt510-meter: " << meter_->Log();
  }
};

// The length of the wait, by the order of events alone: a reply that starts 440 ms after the
// request (and ends near 477 ms) is reported whole, one that starts 560 ms after it is not seen
// at all. The margins are wide on purpose; a wait of 400 or 600 ms gets one of the two wrong.
struct ReplyTimeCase {
  const char* name;
  int reply_start_ms;  // after dt510 wrote the request
  bool whole;          // the worked report; otherwise the silent meter's
};

class ReplyTimes : public MeasurementPty, public ::testing::WithParamInterface<ReplyTimeCase> {};

TEST_P(ReplyTimes, AReplyWithinTheWaitIsWholeAndOneAfterItIsNotSeen) {
  // The meter counts its turnaround from the end of the request on its 9600 bit/s line: 17
  // characters of 10 bits after dt510 handed them over at once.
  constexpr int kRequestOnTheLineMs = 17;
  const int turnaround_ms = GetParam().reply_start_ms - kRequestOnTheLineMs;
  StartMeter({"--values", fixtures::kWorkedExampleMeterValues, "--turnaround",
              std::to_string(turnaround_ms)});
  ChildProcess reader({DT510_PTY_TEST});
  const Exit end = reader.Wait(kRunTimeoutS);
  EXPECT_EQ(end.status, ExitOk);
  EXPECT_EQ(reader.Stdout(),
            GetParam().whole ? fixtures::kWorkedExampleReport : fixtures::kSilentMeterReport);
}

INSTANTIATE_TEST_SUITE_P(Turnarounds, ReplyTimes,
                         ::testing::Values(ReplyTimeCase{"From440ms", 440, true},
                                           ReplyTimeCase{"From560ms", 560, false}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// A reply that is still arriving when the wait ends: the report shows its head and the run
// does not wait for the rest. The reply starts 300 ms into the wait and takes about 390 ms
// (10 ms between characters), so both ends have some 180 ms of margin.
TEST_F(MeasurementPty, AReplyStillArrivingIsCutAtTheDrain) {
  StartMeter({"--values", fixtures::kWorkedExampleMeterValues, "--scenario", "slow", "--turnaround",
              "300"});
  ChildProcess reader({DT510_PTY_TEST});
  const Exit end = reader.Wait(kRunTimeoutS);
  EXPECT_EQ(end.status, ExitOk);
  const std::string response = LineAfter(reader.Stdout(), "- response: ");
  EXPECT_FALSE(response.empty()) << "nothing of the reply arrived within the wait";
  EXPECT_LT(response.size(), kWorkedExampleReply.size());
  EXPECT_EQ(kWorkedExampleReply.substr(0, response.size()), response);
}

// A tty that does not run what the run asks, each a dt510 whose tty calls are a stand-in: an
// adapter that makes 9615 bit/s of 9600 and reads that back, one that keeps 8N1, one whose
// modem lines cannot be set. The run is refused before the request goes out, with status 2
// and one line that names the device and what it did not take.
struct StandInCase {
  const char* name;
  const char* program;
  const char* reason;
};

class TtyStandIns : public MeasurementPty, public ::testing::WithParamInterface<StandInCase> {};

TEST_P(TtyStandIns, RefuseBeforeTheRequest) {
  StartMeter({});
  ChildProcess reader({GetParam().program});
  const Exit end = reader.Wait(kRunTimeoutS);
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.status, ExitDeviceFailed);
  EXPECT_EQ(reader.Stdout().find("- request:"), std::string::npos) << reader.Stdout();
  EXPECT_EQ(reader.Stderr(),
            std::string("dt510: COM1 (" DT510_PTY_PATH "): ") + GetParam().reason + "\n");
  EXPECT_EQ(fixtures::CountOf(meter_->Stop(), " rx "), 0) << meter_->Log();
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, TtyStandIns,
    ::testing::Values(StandInCase{"speed", DT510_SPEED_ROUNDED_TEST,
                                  "cannot set 9600 bit/s: Invalid argument"},
                      StandInCase{"format", DT510_FORMAT_REFUSED_TEST,
                                  "the device does not take the line format: Invalid argument"},
                      StandInCase{"modem_lines", DT510_MODEM_LINES_FAILING_TEST,
                                  "cannot set the modem lines: Input/output error"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(MeasurementPty, DeviceMissingIsAnErrorNotZeros) {
  ChildProcess reader({DT510_PTY_TEST});
  const Exit end = reader.Wait(kRunTimeoutS);
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.status, ExitDeviceFailed);
  EXPECT_EQ(reader.Stdout(), kReportHead.substr(0, kReportHead.find("- request:")));
  const std::string& error = reader.Stderr();
  EXPECT_NE(error.find("COM1"), std::string::npos) << error;
  EXPECT_NE(error.find(DT510_PTY_PATH), std::string::npos) << error;
  EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
}

// Another program holds the device: with flock, as serial tools do, or with TIOCEXCL, which
// keeps out every user but root. Either way the run is refused with one line, sends nothing
// and leaves the holder's hold as it was, also as root; an ordinary user's open meets the
// TIOCEXCL itself (EBUSY).
enum class Hold { kLock, kExclusive, kExclusiveMetByAUser };

class DeviceInUse : public MeasurementPty, public ::testing::WithParamInterface<Hold> {};

TEST_P(DeviceInUse, IsAnErrorAndNothingIsSent) {
  StartMeter({});
  std::unique_ptr<ExclusiveHolder> exclusive;
  int lock = -1;
  if (GetParam() != Hold::kLock) {
    exclusive = std::make_unique<ExclusiveHolder>(DT510_PTY_PATH);
    ASSERT_TRUE(exclusive->Holding());
  } else {
    lock = open(DT510_PTY_PATH, O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);
  }
  const std::vector<std::string> run = {DT510_PTY_TEST};
  ChildProcess reader(GetParam() == Hold::kExclusiveMetByAUser ? AsOrdinaryUser(run) : run);
  const Exit end = reader.Wait(kRunTimeoutS);
  EXPECT_EQ(end.status, ExitDeviceFailed);
  EXPECT_EQ(reader.Stderr(), "dt510: COM1 (" DT510_PTY_PATH "): in use by another program\n");
  EXPECT_EQ(reader.Stdout().find("- request:"), std::string::npos);
  if (exclusive) {
    EXPECT_TRUE(exclusive->StillExclusive()) << "the run ended the holder's TIOCEXCL";
    exclusive.reset();
  } else {
    close(lock);
  }
  // A reader that then gets the port is answered as usual.
  EXPECT_NE(ExpectPortGivenBack().find("- response: :01030C"), std::string::npos);
  EXPECT_EQ(fixtures::CountOf(meter_->Stop(), " rx "), 1) << "only the second reader sent";
}

const char* const kHoldNames[] = {"flock", "tiocexcl", "tiocexcl_ordinary_user"};

INSTANTIATE_TEST_SUITE_P(Holders, DeviceInUse,
                         ::testing::Values(Hold::kLock, Hold::kExclusive,
                                           Hold::kExclusiveMetByAUser),
                         [](const auto& param_info) {
                           return std::string(kHoldNames[static_cast<int>(param_info.param)]);
                         });

// While the run has the port open, the tty is its own: an ordinary user's open is refused
// with EBUSY (TIOCEXCL), as a second program's would be on a real serial port, and no program
// gets a lock on it. The console takes the banner and then nothing, so the run holds the port
// for as long as this looks.
TEST_F(MeasurementPty, AnotherUsersOpenIsRefusedWhileThePortIsOpen) {
  StartMeter({});
  ChildSetup banner_only;
  banner_only.stdout_room = kReportHead.find("- request:");
  ChildProcess reader({DT510_PTY_TEST}, banner_only);
  ASSERT_TRUE(HoldsOpenWithin(reader.Pid(), DT510_PTY_PATH, kStartTimeoutS));
  // The descriptor shows before TIOCEXCL is set: a few tries.
  int error = 0;
  for (int attempt = 0; attempt < 50 && error != EBUSY; ++attempt) {
    error = OrdinaryUserOpenError(DT510_PTY_PATH);
    if (error != EBUSY) usleep(20000);
  }
  EXPECT_EQ(error, EBUSY) << std::strerror(error);
  // Nor does a program that gets past TIOCEXCL (root) get a lock of either kind: the run's
  // is exclusive.
  if (geteuid() == 0) {
    const int other = open(DT510_PTY_PATH, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(other, 0);
    for (const int kind : {LOCK_SH, LOCK_EX}) {
      EXPECT_EQ(flock(other, kind | LOCK_NB), -1) << "another program got a lock of kind " << kind;
      EXPECT_EQ(errno, EWOULDBLOCK);
    }
    close(other);
  }
  reader.ReleaseStdout();
  const Exit end = reader.Wait(kRunTimeoutS);
  EXPECT_EQ(end.status, ExitOk);
  EXPECT_NE(reader.Stdout().find("- response: :01030C"), std::string::npos) << reader.Stdout();
  ExpectPortGivenBack();
}

// A report file at its size limit (ulimit -f): the banner's write fails with EFBIG, where
// SIGXFSZ would have ended the process, and the run ends as on a full disk.
TEST_F(MeasurementPty, ReportOverTheFileSizeLimitEndsBeforeThePortIsOpened) {
  StartMeter({});
  ChildProcess reader({"/bin/sh", "-c",
                       "ulimit -f 0; exec " DT510_PTY_TEST " >" DT510_BUILD_TREE
                       "/report_over_limit.out"});
  const Exit end = reader.Wait(kRunTimeoutS);
  EXPECT_TRUE(end.exited) << "killed by signal " << end.signal;
  EXPECT_EQ(end.status, ExitConsoleFailed);
  EXPECT_EQ(reader.Stderr(), "dt510: cannot write the report: File too large\n");
  EXPECT_EQ(fixtures::CountOf(meter_->Stop(), " rx "), 0) << meter_->Log();
}

// DT510_COM1 rewires COM1. Empty, or (in this build for tests) outside the build tree, it is
// a device error before anything is written or opened.
struct EnvironmentCase {
  const char* name;
  const char* value;       // DT510_COM1's value; "@" stands for the second meter's path
  const char* meter_path;  // where the second meter serves, or nullptr; "%d" takes our pid
  int status;
  const char* error_part;  // in the one stderr line, or nullptr for a good run
};

class Com1Environment : public MeasurementPty,
                        public ::testing::WithParamInterface<EnvironmentCase> {};

TEST_P(Com1Environment, WiresCom1) {
  StartMeter({});
  const EnvironmentCase& c = GetParam();
  std::unique_ptr<fixtures::MeterOnPty> second;
  std::string meter_path;
  if (c.meter_path != nullptr) {
    char path[256];
    std::snprintf(path, sizeof path, c.meter_path, static_cast<int>(getpid()));
    meter_path = path;
    second = std::make_unique<fixtures::MeterOnPty>(
        meter_path, std::vector<std::string>{"--values", fixtures::kWorkedExampleMeterValues});
    ASSERT_TRUE(second->Ready()) << second->Log();
  }
  const std::string value = std::string(c.value) == "@" ? meter_path : c.value;
  ChildProcess reader({DT510_PTY_TEST}, WithEnvironment("DT510_COM1=" + value));
  const Exit end = reader.Wait(kRunTimeoutS);
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.status, c.status);
  const std::string& error = reader.Stderr();
  if (c.error_part == nullptr) {
    EXPECT_EQ(reader.Stdout(), fixtures::kWorkedExampleReport);
    EXPECT_EQ(error, "");
  } else {
    EXPECT_EQ(reader.Stdout(), "");
    EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
    EXPECT_NE(error.find(c.error_part), std::string::npos) << error;
  }
  // COM1's built device is never touched.
  EXPECT_EQ(fixtures::CountOf(meter_->Stop(), " rx "), 0) << meter_->Log();
  if (second) {
    const bool reached = c.error_part == nullptr;
    EXPECT_EQ(fixtures::CountOf(second->Stop(), " rx "), reached ? 1 : 0) << second->Log();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Environment, Com1Environment,
    ::testing::Values(
        EnvironmentCase{"other_device", "@", DT510_PTY_PATH "-other", ExitOk, nullptr},
        // A real device could lie outside the build tree: a build for tests refuses it.
        EnvironmentCase{"outside_the_build_tree", "@", "/tmp/dt510-pty-test-%d-com1",
                        ExitDeviceFailed, "only paths under"},
        // It starts with the build tree and climbs out of it.
        EnvironmentCase{"out_of_the_build_tree_through_dot_dot", DT510_BUILD_TREE "/../x", nullptr,
                        ExitDeviceFailed, "only paths under"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// A Modbus ASCII slave that is not our own meter: pymodbus's serial server, on the far pty of
// a pair that socat joins to dt510's. Its reply to the worked example's registers must be the
// worked example's, and the report the same byte for byte.
class ForeignSlave : public ::testing::Test {
 protected:
  void TearDown() override {
    for (auto* child : {&slave_, &socat_}) {
      if (!*child) continue;
      (*child)->Signal(SIGTERM);
      (*child)->Wait(kStartTimeoutS);
    }
    unlink(DT510_PTY_PATH);
    unlink(DT510_INTEROP_SLAVE_PATH);
  }

  std::unique_ptr<ChildProcess> socat_;
  std::unique_ptr<ChildProcess> slave_;
};

TEST_F(ForeignSlave, PymodbusAsciiSlaveAnswersTheWorkedExample) {
  if (std::string(DT510_SOCAT).empty()) GTEST_SKIP() << "socat is not installed";
  socat_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{DT510_SOCAT, "pty,raw,echo=0,link=" DT510_PTY_PATH,
                               "pty,raw,echo=0,link=" DT510_INTEROP_SLAVE_PATH});
  ASSERT_TRUE(PathAppearsWithin(DT510_PTY_PATH, kStartTimeoutS) &&
              PathAppearsWithin(DT510_INTEROP_SLAVE_PATH, kStartTimeoutS))
      << socat_->Stderr();
  slave_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{DT510_PYMODBUS_SLAVE, "ascii", DT510_INTEROP_SLAVE_PATH, "1", "100",
                               "1234", "-100", "0", "32767", "-32768", "200"});
  if (!slave_->WaitForStdoutLines(1, kStartTimeoutS)) {
    const Exit end = slave_->Wait(kStartTimeoutS);
    if (end.exited && end.status == kSkipStatus) GTEST_SKIP() << slave_->Stderr();
    FAIL() << "the pymodbus slave did not start: " << slave_->Stderr();
  }
  ChildProcess reader({DT510_PTY_TEST});
  const Exit end = reader.Wait(kRunTimeoutS);
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.status, ExitOk);
  EXPECT_EQ(reader.Stdout(), fixtures::kWorkedExampleReport);
  EXPECT_EQ(reader.Stderr(), "");
}

}  // namespace
}  // namespace linux_test

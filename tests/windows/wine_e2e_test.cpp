// dt510.exe under Wine against dt510-meter on a pty that the prefix's COM1 leads to: each
// report byte for byte and each exit status the Linux dt510's, read from the same meter, and
// every way the run can end that Wine can show.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "child_process.h"
#include "core/seam.h"
#include "expected_reports.h"
#include "flood_far_end.h"
#include "port_probe.h"
#include "program/version.h"
#include "wine_prefix.h"

namespace wine_test {
namespace {

using linux_test::Exit;

constexpr double kStartTimeoutS = 10;
constexpr double kRunTimeoutS = 60;
constexpr int kExitUsage = 64;
constexpr int kExitInterrupted = ExitSignalBase + SIGINT;
const std::string kWorkedExample = "1234,-100,0,32767,-32768,200";

using fixtures::kReportHead;
using fixtures::kZeroValues;

const std::string kBanner = kReportHead.substr(0, kReportHead.find("- request:"));

ChildSetup WithCom1(const std::string& setting) {
  ChildSetup setup;
  setup.environment = {"DT510_COM1=" + setting};
  return setup;
}

int CountOf(const std::string& text, const std::string& part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class WineRun : public ::testing::Test {
 protected:
  void SetUp() override { StartWithPorts({{1, DT510_WINE_COM1}}); }

  void TearDown() override {
    StopMeter();
    EndSession();
  }

  void StartWithPorts(const std::vector<PortLink>& links) {
    std::string error;
    ASSERT_TRUE(StartSession(links, error)) << error;
  }

  void StartMeter(const std::vector<std::string>& options) {
    std::vector<std::string> argv = {DT510_METER, "--pty",     DT510_WINE_COM1,
                                     "--verbose", "--timeout", "300"};
    argv.insert(argv.end(), options.begin(), options.end());
    meter_ = std::make_unique<ChildProcess>(argv);
    ASSERT_TRUE(meter_->WaitForStdoutLines(1, kStartTimeoutS)) << meter_->Stderr();
  }

  // Ends the meter; its log, complete.
  std::string StopMeter() {
    if (!meter_) return "";
    meter_->Signal(SIGTERM);
    meter_->Wait(kStartTimeoutS);
    const std::string log = meter_->Stderr();
    meter_.reset();
    return log;
  }

  // The meter logs each request it takes; the reader is then in its 500 ms wait.
  bool MeterGotRequest() { return meter_->WaitForStderr(" rx ", kRunTimeoutS); }

  std::unique_ptr<ChildProcess> Windows(const std::vector<std::string>& args = {},
                                        const ChildSetup& setup = {}) {
    std::vector<std::string> argv = {DT510_EXE};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string error;
    auto child = StartWine(argv, error, setup);
    EXPECT_TRUE(child) << error;
    return child;
  }

  std::unique_ptr<ChildProcess> meter_;
};

// The meter's answers: the Linux dt510 reads one meter, then dt510.exe a fresh one with the
// same options (a flood never ends); both reports and statuses must be the same, and the
// expected report where the case has one.
struct ReportCase {
  const char* name;
  std::vector<std::string> meter_options;
  std::string expected;         // empty: the Linux report alone is the reference
  bool fills_the_line = false;  // the reply is longer than the response line holds
};

// The response line of `report` holds as much of a flood as a text allows: 254 characters, the
// escape that would start at the 255th left out.
bool ResponseLineIsFull(const std::string& report) {
  const size_t start = report.find("- response: ");
  const size_t end = report.find("\r\n", start);
  return start != std::string::npos && end != std::string::npos && end - start == 254;
}

class SameReport : public WineRun, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(SameReport, AsTheLinuxProgram) {
  // A flood fills the response line only when the machine moves 255 characters to the
  // program within its wait. On a loaded machine Wine's one-byte reads may not, and the two
  // reports then differ by load alone: such a pair of runs proves nothing and is made again.
  constexpr int kAttempts = 3;
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    StartMeter(GetParam().meter_options);
    ChildProcess linux_reader({DT510_LINUX_REFERENCE});
    const Exit linux_end = linux_reader.Wait(kRunTimeoutS);
    ASSERT_TRUE(linux_end.exited);
    EXPECT_EQ(CountOf(StopMeter(), " rx "), 1);
    StartMeter(GetParam().meter_options);
    auto windows_reader = Windows();
    ASSERT_TRUE(windows_reader);
    const Exit windows_end = windows_reader->Wait(kRunTimeoutS);
    EXPECT_EQ(CountOf(StopMeter(), " rx "), 1);
    if (GetParam().fills_the_line && attempt < kAttempts &&
        !(ResponseLineIsFull(linux_reader.Stdout()) &&
          ResponseLineIsFull(windows_reader->Stdout())))
      continue;
    EXPECT_TRUE(windows_end.exited);
    EXPECT_EQ(windows_end.status, linux_end.status);
    EXPECT_EQ(windows_reader->Stdout(), linux_reader.Stdout());
    EXPECT_EQ(windows_reader->Stderr(), "");
    EXPECT_EQ(windows_end.status, ExitOk);
    if (!GetParam().expected.empty()) {
      EXPECT_EQ(windows_reader->Stdout(), GetParam().expected);
    }
    if (GetParam().fills_the_line) {
      EXPECT_TRUE(ResponseLineIsFull(windows_reader->Stdout()));
    }
    return;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Meter, SameReport,
    ::testing::Values(
        ReportCase{"worked_example", {"--values", kWorkedExample}, fixtures::kWorkedExampleReport},
        ReportCase{"silent_meter", {"--scenario", "silent"}, fixtures::kSilentMeterReport},
        ReportCase{"exception_reply",
                   {"--scenario", "exception"},
                   kReportHead + "- response: :0183027A\r\n" + kZeroValues},
        ReportCase{"truncated_reply", {"--scenario", "truncated", "--values", kWorkedExample}, ""},
        // Replies back to back for the whole wait: the response line is cut at 255 characters.
        ReportCase{"flood", {"--scenario", "flood", "--values", kWorkedExample}, "", true}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// DT510_COM1 names the port in either form; the link of that number leads to the meter.
struct PortForm {
  const char* name;
  const char* setting;
  int number;
};

class Com1Setting : public WineRun, public ::testing::WithParamInterface<PortForm> {
 protected:
  void SetUp() override {
    StartWithPorts({{1, DT510_WINE_ABSENT}, {GetParam().number, DT510_WINE_COM1}});
  }
};

TEST_P(Com1Setting, OpensTheNamedPort) {
  StartMeter({"--values", kWorkedExample});
  auto reader = Windows({}, WithCom1(GetParam().setting));
  ASSERT_TRUE(reader);
  const Exit end = reader->Wait(kRunTimeoutS);
  EXPECT_EQ(end.status, ExitOk) << reader->Stderr();
  EXPECT_EQ(reader->Stdout(), fixtures::kWorkedExampleReport);
}

INSTANTIATE_TEST_SUITE_P(Forms, Com1Setting,
                         ::testing::Values(PortForm{"short_name", "COM7", 7},
                                           PortForm{"device_path", "\\\\.\\COM12", 12}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// A port that cannot be had ends the run before anything is sent: status 2 and one line that
// names COM1, the Windows device and the reason.
struct DeviceCase {
  const char* name;
  const char* setting;  // DT510_COM1, or nullptr
  const char* com1;     // where COM1's link leads
  const char* device;
  const char* reason;
};

class DeviceFailure : public WineRun, public ::testing::WithParamInterface<DeviceCase> {
 protected:
  void SetUp() override {
    std::ofstream(DT510_WINE_PLAIN_FILE) << "a file, not a port\n";
    StartWithPorts({{1, GetParam().com1}});
  }
};

TEST_P(DeviceFailure, IsStatusTwoWithOneLine) {
  ChildSetup setup;
  if (GetParam().setting != nullptr)
    setup.environment = {std::string("DT510_COM1=") + GetParam().setting};
  auto reader = Windows({}, setup);
  ASSERT_TRUE(reader);
  const Exit end = reader->Wait(kRunTimeoutS);
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.status, ExitDeviceFailed);
  EXPECT_EQ(reader->Stdout(), kBanner);
  const std::string& error = reader->Stderr();
  EXPECT_TRUE(error.starts_with(std::string("dt510: COM1 (") + GetParam().device + "): ")) << error;
  EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
  EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Ports, DeviceFailure,
    ::testing::Values(DeviceCase{"no_such_port", "COM300", DT510_WINE_ABSENT, "\\\\.\\COM300",
                                 "no such port; name the meter's port, e.g. set DT510_COM1=COM5"},
                      // Wine then opens a port device of its own that takes no request.
                      DeviceCase{"com1_leads_nowhere", nullptr, DT510_WINE_ABSENT, "\\\\.\\COM1",
                                 "not a serial port"},
                      DeviceCase{"com1_is_a_file", nullptr, DT510_WINE_PLAIN_FILE, "\\\\.\\COM1",
                                 "not a serial port"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(WineRun, ConsoleOnAFullDiskEndsBeforeThePortIsOpened) {
  StartMeter({});
  ChildSetup full_disk;
  full_disk.stdout_path = "/dev/full";
  auto reader = Windows({}, full_disk);
  ASSERT_TRUE(reader);
  const Exit end = reader->Wait(kRunTimeoutS);
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.status, ExitConsoleFailed);
  EXPECT_EQ(CountOf(StopMeter(), " rx "), 0);
}

// --check and --format on Windows: the worked example as one JSON line (LF, not CR LF: stdout
// takes the record's bytes as they are), and a silent meter's status and line.
TEST_F(WineRun, CheckAndFormat) {
  StartMeter({"--values", "1234,-100,0,32767,-32768,200"});
  auto json = Windows({"--check", "--format=json"});
  ASSERT_TRUE(json);
  EXPECT_EQ(json->Wait(kRunTimeoutS).status, ExitOk) << json->Stderr();
  const std::string out = json->Stdout();
  const size_t time_end = out.find("Z\",");
  ASSERT_NE(time_end, std::string::npos) << out;
  EXPECT_EQ(
      out.substr(time_end),
      "Z\",\"slave\":1,\"state\":\"ok\",\"registers\":[1234,-100,0,32767,-32768,200],"
      "\"P\":112.98,\"Q\":-9.16,\"S\":0.00,\"Urms\":367.70,\"Irms\":-8.16,\"cosFi\":0.01,"
      "\"request\":\":01030064000692\",\"response\":\":01030C04D2FF9C00007FFF800000C8B9\"}\n");
  StopMeter();
  StartMeter({"--scenario", "silent"});
  auto silent = Windows({"--check"});
  ASSERT_TRUE(silent);
  EXPECT_EQ(silent->Wait(kRunTimeoutS).status, 69);
  EXPECT_EQ(silent->Stdout(), fixtures::kSilentMeterReport);
  EXPECT_EQ(silent->Stderr(), "dt510: no reply from the meter within 500 ms\r\n");
}

// Wine turns SIGINT into the console's Ctrl-C event: the port is released, the status is 130,
// and the next run gets the port.
TEST_F(WineRun, CtrlCDuringTheWaitReleasesThePort) {
  StartMeter({"--scenario", "silent"});
  auto reader = Windows();
  ASSERT_TRUE(reader);
  ASSERT_TRUE(MeterGotRequest());
  reader->Signal(SIGINT);
  const Exit end = reader->Wait(kRunTimeoutS);
  EXPECT_TRUE(end.exited) << "killed by signal " << end.signal;
  EXPECT_EQ(end.status, kExitInterrupted);
  EXPECT_EQ(reader->Stdout().find("- response:"), std::string::npos);
  auto next = Windows();
  ASSERT_TRUE(next);
  EXPECT_EQ(next->Wait(kRunTimeoutS).status, ExitOk);
  EXPECT_EQ(next->Stdout(), fixtures::kSilentMeterReport);
}

TEST_F(WineRun, EmptyCom1SettingIsRefusedBeforeTheBanner) {
  StartMeter({});
  auto reader = Windows({}, WithCom1(""));
  ASSERT_TRUE(reader);
  const Exit end = reader->Wait(kRunTimeoutS);
  EXPECT_EQ(end.status, ExitDeviceFailed);
  EXPECT_EQ(reader->Stdout(), "");
  EXPECT_TRUE(reader->Stderr().starts_with("dt510: DT510_COM1 is set but empty"))
      << reader->Stderr();
  EXPECT_EQ(CountOf(StopMeter(), " rx "), 0);
}

// The far end goes away during the wait (a USB adapter pulled): the run finishes with what it
// had. (Wine keeps the read of a vanished pty pending, so whether reception ends without
// spinning is not shown here.)
TEST_F(WineRun, PortVanishingDuringTheWait) {
  StartMeter({"--scenario", "silent"});
  auto reader = Windows();
  ASSERT_TRUE(reader);
  ASSERT_TRUE(MeterGotRequest());
  meter_->Signal(SIGKILL);
  meter_->Wait(kStartTimeoutS);
  meter_.reset();
  unlink(DT510_WINE_COM1);
  const Exit end = reader->Wait(kRunTimeoutS);
  EXPECT_EQ(end.status, ExitOk);
  EXPECT_EQ(reader->Stdout(), fixtures::kSilentMeterReport);
}

// ---- A far end that floods, and one that takes nothing

// The 500 ms wait, and what the run may take beyond it once its request is out.
constexpr double kWaitS = 0.5;
constexpr double kFloodBoundS = 1.5;

TEST_F(WineRun, FloodEndsTheRunWithinTheWaitAndALittle) {
  FloodFarEnd flood(DT510_WINE_COM1);
  ASSERT_TRUE(flood.Ready());
  auto reader = Windows();
  ASSERT_TRUE(reader);
  std::chrono::steady_clock::time_point requested;
  ASSERT_TRUE(flood.WaitForRequest(kRunTimeoutS, requested));
  const Exit end = reader->Wait(kRunTimeoutS);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - requested;
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.status, ExitOk) << reader->Stderr();
  EXPECT_LT(took.count(), kWaitS + kFloodBoundS);
  EXPECT_NE(reader->Stdout().find("- response: 7777"), std::string::npos) << reader->Stdout();
}

// Ctrl-C during the flood ends the run at once with 130, and the next run gets the port.
TEST_F(WineRun, CtrlCDuringAFloodEndsTheRunPromptly) {
  FloodFarEnd flood(DT510_WINE_COM1);
  ASSERT_TRUE(flood.Ready());
  auto reader = Windows();
  ASSERT_TRUE(reader);
  std::chrono::steady_clock::time_point requested;
  ASSERT_TRUE(flood.WaitForRequest(kRunTimeoutS, requested));
  const auto signalled = std::chrono::steady_clock::now();
  reader->Signal(SIGINT);
  const Exit end = reader->Wait(kRunTimeoutS);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - signalled;
  EXPECT_TRUE(end.exited) << "killed by signal " << end.signal;
  EXPECT_EQ(end.status, kExitInterrupted);
  EXPECT_LT(took.count(), kFloodBoundS);
  auto next = Windows();
  ASSERT_TRUE(next);
  EXPECT_EQ(next->Wait(kRunTimeoutS).status, ExitOk) << next->Stderr();
}

// Output suspended (tcflow TCOOFF on the pty) after the run opened the port: the request
// cannot go out. Status 2 and one line that names the bound, after it.
TEST_F(WineRun, OutputHeldWhileThePortIsOpenIsADeviceFailure) {
  StartMeter({"--values", kWorkedExample});
  ChildSetup banner_only;
  banner_only.stdout_room = kBanner.size();
  auto reader = Windows({}, banner_only);
  ASSERT_TRUE(reader);
  // The run blocks at its next line after the banner, the port open.
  ASSERT_TRUE(linux_test::HoldsOpenWithin(reader->Pid(), DT510_WINE_COM1, kRunTimeoutS));
  const int other = open(DT510_WINE_COM1, O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(tcflow(other, TCOOFF), 0);
  const auto released = std::chrono::steady_clock::now();
  reader->ReleaseStdout();
  const Exit end = reader->Wait(kRunTimeoutS);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - released;
  tcflow(other, TCOON);
  close(other);
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.status, ExitDeviceFailed);
  EXPECT_GT(took.count(), 1.5) << "the bound is 2 s";
  EXPECT_LT(took.count(), 4.0) << "the bound is 2 s";
  EXPECT_EQ(reader->Stdout(), kReportHead);
  const std::string& error = reader->Stderr();
  EXPECT_EQ(CountOf(error, "\n"), 1) << error;
  EXPECT_NE(error.find("COM1"), std::string::npos) << error;
  EXPECT_NE(error.find("cannot send: the device took no byte in 2 s"), std::string::npos) << error;
  EXPECT_EQ(CountOf(StopMeter(), " rx "), 0) << "a request went out";
}

// A reply that an earlier program left unread in the pty: the run's port starts empty, as a
// UART just set up does, so it is no part of this run's response.
TEST_F(WineRun, InputLeftInThePortBeforeTheRunIsNotInTheResponse) {
  StartMeter({"--values", kWorkedExample});
  const int earlier = open(DT510_WINE_COM1, O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(earlier, 0);
  termios tio{};
  ASSERT_EQ(tcgetattr(earlier, &tio), 0);
  cfmakeraw(&tio);
  ASSERT_EQ(tcsetattr(earlier, TCSANOW, &tio), 0);
  const std::string request = ":01030064000692\r\n";
  ASSERT_EQ(write(earlier, request.data(), request.size()), static_cast<ssize_t>(request.size()));
  const int whole = static_cast<int>(fixtures::kWorkedExampleReply.size() + 2);
  int waiting = 0;
  for (int tries = 0; waiting < whole && tries < 200; ++tries) {
    usleep(50000);
    ASSERT_EQ(ioctl(earlier, FIONREAD, &waiting), 0);
  }
  close(earlier);
  ASSERT_EQ(waiting, whole) << "the earlier reply is not waiting in the pty";
  auto reader = Windows();
  ASSERT_TRUE(reader);
  const Exit end = reader->Wait(kRunTimeoutS);
  EXPECT_EQ(end.status, ExitOk);
  EXPECT_EQ(reader->Stdout(), fixtures::kWorkedExampleReport);
}

// The console pipe closes while the port is open: the run ends with the console failure
// status and one line, and the next run gets the port.
TEST_F(WineRun, ClosedPipeWhileThePortIsOpen) {
  StartMeter({"--scenario", "silent"});
  auto reader = Windows();
  ASSERT_TRUE(reader);
  ASSERT_TRUE(MeterGotRequest());
  reader->CloseStdout();
  const Exit end = reader->Wait(kRunTimeoutS);
  EXPECT_TRUE(end.exited) << "killed by signal " << end.signal;
  EXPECT_EQ(end.status, ExitConsoleFailed);
  EXPECT_EQ(reader->Stderr(), "") << reader->Stderr();
  auto next = Windows();
  ASSERT_TRUE(next);
  EXPECT_EQ(next->Wait(kRunTimeoutS).status, ExitOk);
  EXPECT_EQ(next->Stdout(), fixtures::kSilentMeterReport);
}

// Each standard descriptor closed when wine64 starts: the report and the error line end up
// where they belong, and the meter gets the request only when the run can report. (Which Unix
// descriptor Wine gives the port is Wine's own: the Windows program sees handles.)
struct ClosedStream {
  const char* name;
  int fd;
  int status;
  bool report;  // the whole report on stdout
};

class WineClosedAtStart : public WineRun, public ::testing::WithParamInterface<ClosedStream> {};

TEST_P(WineClosedAtStart, EveryStreamEndsUpWhereItBelongs) {
  const ClosedStream& c = GetParam();
  StartMeter({"--scenario", "silent"});
  ChildSetup setup;
  setup.close_stdin = c.fd == STDIN_FILENO;
  setup.close_stdout = c.fd == STDOUT_FILENO;
  setup.close_stderr = c.fd == STDERR_FILENO;
  auto reader = Windows({}, setup);
  ASSERT_TRUE(reader);
  const Exit end = reader->Wait(kRunTimeoutS);
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.status, c.status) << reader->Stderr();
  if (c.report) {
    EXPECT_EQ(reader->Stdout(), fixtures::kSilentMeterReport);
    EXPECT_EQ(reader->Stderr(), "");
  } else {
    EXPECT_TRUE(reader->Stderr().starts_with("dt510: cannot write the report: "))
        << reader->Stderr();
  }
  EXPECT_EQ(CountOf(StopMeter(), " rx "), c.report ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Descriptors, WineClosedAtStart,
                         ::testing::Values(ClosedStream{"stdin", STDIN_FILENO, ExitOk, true},
                                           ClosedStream{"stdout", STDOUT_FILENO, ExitConsoleFailed,
                                                        false},
                                           ClosedStream{"stderr", STDERR_FILENO, ExitOk, true}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

struct CommandLine {
  const char* name;
  std::vector<std::string> args;
  int status;
  const char* out;      // how stdout starts
  const char* err;      // how stderr starts
  const char* out_has;  // somewhere on stdout
};

class Arguments : public WineRun, public ::testing::WithParamInterface<CommandLine> {};

TEST_P(Arguments, AnswerOrRefuseWithoutTouchingThePort) {
  StartMeter({});
  auto reader = Windows(GetParam().args);
  ASSERT_TRUE(reader);
  const Exit end = reader->Wait(kRunTimeoutS);
  EXPECT_EQ(end.status, GetParam().status);
  EXPECT_TRUE(reader->Stdout().starts_with(GetParam().out)) << reader->Stdout();
  EXPECT_NE(reader->Stdout().find(GetParam().out_has), std::string::npos) << reader->Stdout();
  EXPECT_TRUE(reader->Stderr().starts_with(GetParam().err)) << reader->Stderr();
  EXPECT_EQ(CountOf(StopMeter(), " rx "), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Options, Arguments,
    ::testing::Values(
        CommandLine{"help",
                    {"--help"},
                    ExitOk,
                    "usage: dt510 [--check] [--format=json|csv] [--no-header]\r\n",
                    "",
                    "or taking no byte within 2 s"},
        CommandLine{"short_version", {"-V"}, ExitOk, "dt510 " DT510_VERSION "\r\n", "", ""},
        CommandLine{"version", {"--version"}, ExitOk, "dt510 " DT510_VERSION "\r\n", "", ""},
        CommandLine{"unknown",
                    {"--port", "COM5"},
                    kExitUsage,
                    "",
                    "dt510: unexpected argument '--port': the run takes only --check",
                    ""},
        CommandLine{"help_then_an_option",
                    {"--help", "--check"},
                    kExitUsage,
                    "",
                    "dt510: unexpected argument '--check'",
                    ""},
        CommandLine{"abbreviation",
                    {"--form=json"},
                    kExitUsage,
                    "",
                    "dt510: unexpected argument '--form=json'",
                    ""},
        CommandLine{"second_format",
                    {"--format", "json", "--format=csv"},
                    kExitUsage,
                    "",
                    "dt510: a second format 'csv'",
                    ""},
        CommandLine{"no_header_without_csv",
                    {"--no-header"},
                    kExitUsage,
                    "",
                    "dt510: '--no-header' is only for --format=csv",
                    ""}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The platform's translations (formats, read-backs, port names, open failures), tested on
// Windows itself.
TEST_F(WineRun, WindowsUnits) {
  std::string error;
  auto units = StartWine({DT510_WINDOWS_UNITS}, error);
  ASSERT_TRUE(units) << error;
  const Exit end = units->Wait(kRunTimeoutS);
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.status, 0) << units->Stdout();
  EXPECT_NE(units->Stdout().find("0 failures"), std::string::npos) << units->Stdout();
}

}  // namespace
}  // namespace wine_test

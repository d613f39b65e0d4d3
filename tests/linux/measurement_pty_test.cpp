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
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"
#include "core/seam.h"
#include "expected_reports.h"
#include "port_probe.h"
#include "program/version.h"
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

int CountOf(const std::string& text, const std::string& part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

ChildSetup StdoutTo(const std::string& path) {
  ChildSetup setup;
  setup.stdout_path = path;
  return setup;
}

ChildSetup Closed(bool stdin_closed, bool stdout_closed) {
  ChildSetup setup;
  setup.close_stdin = stdin_closed;
  setup.close_stdout = stdout_closed;
  return setup;
}

ChildSetup WithEnvironment(const std::string& entry) {
  ChildSetup setup;
  setup.environment = {entry};
  return setup;
}

// As root, `argv` run as the user nobody through setpriv, with the pty's device open to every
// user; otherwise as it is.
std::vector<std::string> AsOrdinaryUser(std::vector<std::string> argv) {
  if (geteuid() != 0 || std::string(DT510_SETPRIV).empty()) return argv;
  char device[PATH_MAX];
  if (realpath(DT510_PTY_PATH, device) == nullptr || chmod(device, 0666) != 0) {
    ADD_FAILURE() << "cannot open " << DT510_PTY_PATH << " to every user";
    return argv;
  }
  argv.insert(argv.begin(),
              {DT510_SETPRIV, "--reuid=65534", "--regid=65534", "--clear-groups", "--"});
  return argv;
}

class MeasurementPty : public ::testing::Test {
 protected:
  void TearDown() override { StopMeter(); }

  void StopMeter() {
    if (!meter_) return;
    meter_->Signal(SIGTERM);
    const Exit end = meter_->Wait(kStartTimeoutS);
    EXPECT_TRUE(end.exited && end.status == 0) << "dt510-meter: " << meter_->Stderr();
    EXPECT_EQ(access(DT510_PTY_PATH, F_OK), -1) << "the meter left its link behind";
    meter_.reset();
  }

  void StartMeter(const std::vector<std::string>& options) {
    std::vector<std::string> argv = {DT510_METER, "--pty",     DT510_PTY_PATH,
                                     "--verbose", "--timeout", "120"};
    argv.insert(argv.end(), options.begin(), options.end());
    meter_ = std::make_unique<ChildProcess>(argv);
    ASSERT_TRUE(meter_->WaitForStdoutLines(1, kStartTimeoutS)) << meter_->Stderr();
  }

  // After a run's end: the tty is not left for exclusive use, and the next reader gets the
  // port at once. Where the tests run as root, whom TIOCEXCL does not keep out, that reader
  // is an ordinary user. Returns its report.
  std::string ExpectPortGivenBack() {
    const std::optional<TtySettings> tty = ReadTty(DT510_PTY_PATH);
    EXPECT_TRUE(tty.has_value() && !tty->exclusive) << "TIOCEXCL left on";
    ChildProcess next(AsOrdinaryUser({DT510_PTY_TEST}));
    const Exit end = next.Wait(kRunTimeoutS);
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(end.status, ExitOk) << next.Stderr();
    EXPECT_EQ(next.Stdout().substr(0, kReportHead.size()), kReportHead);
    return next.Stdout();
  }

  // The meter logs each request it takes; the reader is then in its 500 ms wait.
  bool MeterGotRequest() { return meter_->WaitForStderr(" rx ", kStartTimeoutS); }

  std::unique_ptr<ChildProcess> meter_;
};

TEST_F(MeasurementPty, WorkedExampleByteForByte) {
  StartMeter({"--values", "1234,-100,0,32767,-32768,200"});
  ChildProcess reader({DT510_PTY_TEST});
  const Exit end = reader.Wait(kRunTimeoutS);
  EXPECT_EQ(reader.Stdout(), fixtures::kWorkedExampleReport);
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.status, ExitOk);
  EXPECT_EQ(reader.Stderr(), "");
  ExpectPortGivenBack();
}

// The meter leaves its pty as a fresh terminal has it, cooked; preset here to 38400 bit/s with
// HUPCL, as a serial port comes up, and with every processing a line can have turned on.
// After the run each flag word is raw mode's: no input processing at all, output and local
// processing off, the framing that dt510 set (7E1, where a pty of this machine takes it),
// CLOCAL and CREAD, no HUPCL and no RTS/CTS flow control; 9600 bit/s both ways.
TEST_F(MeasurementPty, TakesACookedTtyAndLeavesItRawAt9600) {
  StartMeter({"--values", "1234,-100,0,32767,-32768,200"});
  const std::optional<TtySettings> fresh = ReadTty(DT510_PTY_PATH);
  ASSERT_TRUE(fresh.has_value());
  EXPECT_TRUE(fresh->canonical && fresh->echo && fresh->cr_to_nl);
  EXPECT_TRUE(fresh->output_processed && fresh->nl_to_crnl);
  const std::optional<TtyFlags> preset = PresetTty(DT510_PTY_PATH, 38400);
  ASSERT_TRUE(preset.has_value());
  ASSERT_EQ(preset->control & HUPCL, static_cast<uint32_t>(HUPCL));
  ASSERT_EQ(preset->input & IXOFF, static_cast<uint32_t>(IXOFF));
  ASSERT_EQ(preset->output_speed, 38400u);

  ChildProcess reader({DT510_PTY_TEST});
  const Exit end = reader.Wait(kRunTimeoutS);
  EXPECT_EQ(end.status, ExitOk);
  EXPECT_EQ(reader.Stdout(), fixtures::kWorkedExampleReport);
  const std::optional<TtyFlags> after = ReadTtyFlags(DT510_PTY_PATH);
  ASSERT_TRUE(after.has_value());
  constexpr uint32_t kInputProcessing = IGNBRK | BRKINT | IGNPAR | PARMRK | INPCK | ISTRIP | INLCR |
                                        IGNCR | ICRNL | IXON | IXOFF | IXANY;
  constexpr uint32_t kLocalProcessing = ECHO | ECHONL | ICANON | ISIG | IEXTEN;
  constexpr uint32_t kFormat = CSIZE | CSTOPB | PARENB | PARODD | CMSPAR;
  const uint32_t format = FormatAPtyTakes(CS7 | PARENB);
  const auto hex = [](uint32_t flags) { return ::testing::Message() << std::hex << flags; };
  EXPECT_EQ(after->input, preset->input & ~kInputProcessing) << hex(after->input);
  EXPECT_EQ(after->output, preset->output & ~static_cast<uint32_t>(OPOST)) << hex(after->output);
  EXPECT_EQ(after->local, preset->local & ~kLocalProcessing) << hex(after->local);
  EXPECT_EQ(after->control,
            (preset->control & ~(kFormat | CRTSCTS | HUPCL)) | format | CLOCAL | CREAD)
      << hex(after->control);
  EXPECT_EQ(after->output_speed, 9600u);
  EXPECT_EQ(after->input_speed, 9600u);
}

// A reply that an earlier program left unread in the tty: a UART that was just set up holds
// nothing from before, so it is no part of this run's response.
TEST_F(MeasurementPty, InputLeftInTheTtyBeforeTheRunIsNotInTheResponse) {
  StartMeter({"--values", "1234,-100,0,32767,-32768,200"});
  const int earlier = open(DT510_PTY_PATH, O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(earlier, 0);
  termios tio{};
  ASSERT_EQ(tcgetattr(earlier, &tio), 0);
  cfmakeraw(&tio);
  ASSERT_EQ(tcsetattr(earlier, TCSANOW, &tio), 0);
  const std::string request = ":01030064000692\r\n";
  ASSERT_EQ(write(earlier, request.data(), request.size()), static_cast<ssize_t>(request.size()));
  const int whole = static_cast<int>(kWorkedExampleReply.size() + 2);
  int waiting = 0;
  for (int tries = 0; waiting < whole && tries < 200; ++tries) {
    usleep(50000);
    ASSERT_EQ(ioctl(earlier, FIONREAD, &waiting), 0);
  }
  close(earlier);
  ASSERT_EQ(waiting, whole) << "the earlier reply is not waiting in the tty";

  ChildProcess reader({DT510_PTY_TEST});
  const Exit end = reader.Wait(kRunTimeoutS);
  EXPECT_EQ(end.status, ExitOk);
  EXPECT_EQ(reader.Stdout(), fixtures::kWorkedExampleReport);
}

// Faults of the meter: the run reports what arrived and still ends with status 0.
struct FaultCase {
  const char* scenario;
  const char* response;  // the exact echo
};

class MeterFaults : public MeasurementPty, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(MeterFaults, ReportsWhatArrived) {
  StartMeter({"--scenario", GetParam().scenario});
  ChildProcess reader({DT510_PTY_TEST});
  const Exit end = reader.Wait(kRunTimeoutS);
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.status, ExitOk);
  EXPECT_EQ(reader.Stdout(),
            kReportHead + "- response: " + GetParam().response + "\r\n" + kZeroValues);
  ExpectPortGivenBack();
}

INSTANTIATE_TEST_SUITE_P(Scenarios, MeterFaults,
                         ::testing::Values(FaultCase{"silent", ""},
                                           FaultCase{"exception", ":0183027A"}),
                         [](const auto& param_info) {
                           return std::string(param_info.param.scenario);
                         });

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
  StartMeter(
      {"--values", "1234,-100,0,32767,-32768,200", "--turnaround", std::to_string(turnaround_ms)});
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
  StartMeter(
      {"--values", "1234,-100,0,32767,-32768,200", "--scenario", "slow", "--turnaround", "300"});
  ChildProcess reader({DT510_PTY_TEST});
  const Exit end = reader.Wait(kRunTimeoutS);
  EXPECT_EQ(end.status, ExitOk);
  const std::string response = LineAfter(reader.Stdout(), "- response: ");
  EXPECT_FALSE(response.empty()) << "nothing of the reply arrived within the wait";
  EXPECT_LT(response.size(), kWorkedExampleReply.size());
  EXPECT_EQ(kWorkedExampleReply.substr(0, response.size()), response);
}

// Replies back to back for the whole wait fill the response line. A machine so loaded that
// fewer than 255 characters reached the ring within the wait shows a clean but shorter line:
// such a run proves nothing and is made again.
TEST_F(MeasurementPty, FloodFillsTheEchoLineAndNoMore) {
  std::string cycle;
  for (int i = 0; i < 20; ++i) cycle += kWorkedExampleReply + "\\x0D\\x0A";
  const std::string whole = ("- response: " + cycle).substr(0, 254);
  constexpr int kAttempts = 3;
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    StartMeter({"--values", "1234,-100,0,32767,-32768,200", "--scenario", "flood"});
    ChildProcess reader({DT510_PTY_TEST});
    const Exit end = reader.Wait(kRunTimeoutS);
    EXPECT_EQ(end.status, ExitOk);
    const std::string line = "- response: " + LineAfter(reader.Stdout(), "- response: ");
    StopMeter();
    if (attempt < kAttempts && line.size() < whole.size() && whole.starts_with(line)) continue;
    // The 255th place would hold the first character of a \x0A: the line ends before it.
    EXPECT_EQ(line.size(), 254u);
    EXPECT_EQ(line, whole);
    EXPECT_NE(reader.Stdout().find("  Register #40101: 1234\r\n"), std::string::npos);
    return;
  }
}

// A tty that does not take 9600 bit/s (an adapter that makes 9615 bit/s of it and reads that
// back): the run is refused before the request goes out, with one line that names the device
// and the speed.
TEST_F(MeasurementPty, ASpeedTheTtyDoesNotTakeIsAnError) {
  StartMeter({});
  ChildProcess reader({DT510_SPEED_ROUNDED_TEST});
  const Exit end = reader.Wait(kRunTimeoutS);
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.status, ExitDeviceFailed);
  EXPECT_EQ(reader.Stdout().find("- request:"), std::string::npos) << reader.Stdout();
  EXPECT_EQ(reader.Stderr(),
            "dt510: COM1 (" DT510_PTY_PATH "): cannot set 9600 bit/s: Invalid argument\n");
  EXPECT_EQ(meter_->Stderr().find(" rx "), std::string::npos) << meter_->Stderr();
}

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
// and leaves the holder's hold as it was, also as root.
enum class Hold { kLock, kExclusive };

class DeviceInUse : public MeasurementPty, public ::testing::WithParamInterface<Hold> {};

TEST_P(DeviceInUse, IsAnErrorAndNothingIsSent) {
  StartMeter({});
  std::unique_ptr<ExclusiveHolder> exclusive;
  int lock = -1;
  if (GetParam() == Hold::kExclusive) {
    exclusive = std::make_unique<ExclusiveHolder>(DT510_PTY_PATH);
    ASSERT_TRUE(exclusive->Holding());
  } else {
    lock = open(DT510_PTY_PATH, O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);
  }
  ChildProcess reader({DT510_PTY_TEST});
  const Exit end = reader.Wait(kRunTimeoutS);
  EXPECT_EQ(end.status, ExitDeviceFailed);
  const std::string& error = reader.Stderr();
  EXPECT_NE(error.find("in use by another program"), std::string::npos) << error;
  EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
  EXPECT_EQ(reader.Stdout().find("- request:"), std::string::npos);
  if (exclusive) {
    EXPECT_TRUE(exclusive->StillExclusive()) << "the run ended the holder's TIOCEXCL";
    exclusive.reset();
  } else {
    close(lock);
  }
  // A reader that then gets the port is answered as usual.
  EXPECT_NE(ExpectPortGivenBack().find("- response: :01030C"), std::string::npos);
  ASSERT_TRUE(MeterGotRequest());
  EXPECT_EQ(CountOf(meter_->Stderr(), " rx "), 1) << "only the second reader sent";
}

INSTANTIATE_TEST_SUITE_P(Holders, DeviceInUse, ::testing::Values(Hold::kLock, Hold::kExclusive),
                         [](const auto& param_info) {
                           return std::string(param_info.param == Hold::kLock ? "flock"
                                                                              : "tiocexcl");
                         });

// While the run has the port open, the tty is its own: an ordinary user's open is refused
// with EBUSY (TIOCEXCL), as a second program's would be on a real serial port. The console
// takes the banner and then nothing, so the run holds the port for as long as this looks.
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
  reader.ReleaseStdout();
  const Exit end = reader.Wait(kRunTimeoutS);
  EXPECT_EQ(end.status, ExitOk);
  EXPECT_NE(reader.Stdout().find("- response: :01030C"), std::string::npos) << reader.Stdout();
  ExpectPortGivenBack();
}

// A console that cannot take the banner: the run ends with the console status and one line
// on stderr before the port is opened. With stdin and stdout closed, the program's own
// descriptors must not take their place and swallow the report.
struct ConsoleCase {
  const char* name;
  ChildSetup setup;
  const char* reason;
};

class ConsoleFailures : public MeasurementPty, public ::testing::WithParamInterface<ConsoleCase> {};

TEST_P(ConsoleFailures, EndBeforeThePortIsOpened) {
  StartMeter({});
  ChildProcess reader({DT510_PTY_TEST}, GetParam().setup);
  const Exit end = reader.Wait(kRunTimeoutS);
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.status, ExitConsoleFailed);
  EXPECT_EQ(reader.Stderr(),
            std::string("dt510: cannot write the report: ") + GetParam().reason + "\n");
  EXPECT_EQ(meter_->Stderr().find(" rx "), std::string::npos) << meter_->Stderr();
}

INSTANTIATE_TEST_SUITE_P(
    Console, ConsoleFailures,
    ::testing::Values(ConsoleCase{"full_disk", StdoutTo("/dev/full"), "No space left on device"},
                      ConsoleCase{"stdin_and_stdout_closed", Closed(true, true),
                                  "Bad file descriptor"},
                      ConsoleCase{"stdout_closed", Closed(false, true), "Bad file descriptor"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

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
  EXPECT_EQ(meter_->Stderr().find(" rx "), std::string::npos) << meter_->Stderr();
}

// The console pipe closes while the port is open: the write fails with EPIPE (no SIGPIPE
// death), the port is released and the program ends with the console failure status, quietly:
// a reader that went away wants no word (`dt510 | head -3`).
TEST_F(MeasurementPty, ClosedPipeWhileThePortIsOpen) {
  StartMeter({});
  ChildProcess reader({DT510_PTY_TEST});
  ASSERT_TRUE(MeterGotRequest());
  reader.CloseStdout();
  const Exit end = reader.Wait(kRunTimeoutS);
  EXPECT_TRUE(end.exited) << "killed by signal " << end.signal;
  EXPECT_EQ(end.status, ExitConsoleFailed);
  EXPECT_EQ(reader.Stderr(), "");
  ExpectPortGivenBack();
}

// The run takes its options only: -h and -V answer without touching the port, and anything
// else is a usage error that opens nothing (a device path given as an argument once read COM1
// and printed zeros with status 0).
struct ArgumentCase {
  const char* name;
  std::vector<std::string> args;
  int status;
  std::vector<std::string> out_parts;  // each somewhere on stdout
  const char* given;                   // the argument the usage line names, or nullptr
};

class Arguments : public MeasurementPty, public ::testing::WithParamInterface<ArgumentCase> {};

TEST_P(Arguments, AnswerWithoutThePort) {
  StartMeter({});
  std::vector<std::string> argv = {DT510_PTY_TEST};
  argv.insert(argv.end(), GetParam().args.begin(), GetParam().args.end());
  ChildProcess reader(argv);
  const Exit end = reader.Wait(kRunTimeoutS);
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.status, GetParam().status);
  for (const std::string& part : GetParam().out_parts)
    EXPECT_NE(reader.Stdout().find(part), std::string::npos) << part << " in " << reader.Stdout();
  const std::string& error = reader.Stderr();
  if (GetParam().given == nullptr) {
    EXPECT_EQ(error, "");
  } else {
    EXPECT_EQ(reader.Stdout(), "");
    EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
    for (const std::string& part :
         {std::string("'") + GetParam().given + "'", std::string("the run takes only --check"),
          std::string("DT510_COM1")})
      EXPECT_NE(error.find(part), std::string::npos) << part << " in " << error;
  }
  EXPECT_EQ(meter_->Stderr().find(" rx "), std::string::npos) << meter_->Stderr();
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, Arguments,
    ::testing::Values(
        ArgumentCase{"help",
                     {"--help"},
                     ExitOk,
                     {"usage: dt510", "COM1 is wired to " DT510_PTY_PATH " (DT510_COM1 is not set)",
                      "DT510_COM1=/dev/ttyUSB0", "Exit status", "refusing the line format",
                      "taking no byte within 2 s", "--format=json, --format json"},
                     nullptr},
        ArgumentCase{"short_help", {"-h"}, ExitOk, {"usage: dt510 ", "--format=json"}, nullptr},
        ArgumentCase{"version", {"--version"}, ExitOk, {"dt510 " DT510_VERSION "\n"}, nullptr},
        ArgumentCase{"short_version", {"-V"}, ExitOk, {"dt510 " DT510_VERSION "\n"}, nullptr},
        ArgumentCase{"unknown_format", {"--format=xml"}, 64, {}, "xml"},
        ArgumentCase{"format_without_value", {"--check", "--format"}, 64, {}, "--format"},
        ArgumentCase{"help_after_an_option", {"--check", "--help"}, 64, {}, "--help"},
        ArgumentCase{"escaped_argument", {"a\nb\x1b[2J"}, 64, {}, "a\\x0Ab\\x1B[2J"},
        ArgumentCase{"device_path", {"/dev/ttyUSB0"}, 64, {}, "/dev/ttyUSB0"},
        ArgumentCase{"unknown_option", {"--bogus"}, 64, {}, "--bogus"},
        ArgumentCase{"help_and_more", {"--help", "extra"}, 64, {}, "extra"},
        ArgumentCase{"end_of_options", {"--"}, 64, {}, "--"},
        ArgumentCase{"help_then_an_option", {"--help", "--check"}, 64, {}, "--check"},
        ArgumentCase{"format_glued_to_a_word", {"--format_json"}, 64, {}, "--format_json"},
        ArgumentCase{"two_formats_in_one", {"--format=csvjson"}, 64, {}, "csvjson"},
        ArgumentCase{"second_format", {"--format=json", "--format", "csv"}, 64, {}, "csv"},
        ArgumentCase{"same_format_twice", {"--format=csv", "--format=csv"}, 64, {}, "csv"},
        ArgumentCase{"no_header_alone", {"--no-header"}, 64, {}, "--no-header"},
        ArgumentCase{
            "no_header_with_json", {"--no-header", "--format", "json"}, 64, {}, "--no-header"},
        ArgumentCase{"no_header_with_check", {"--check", "--no-header"}, 64, {}, "--no-header"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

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
  std::unique_ptr<ChildProcess> second;
  std::string meter_path;
  if (c.meter_path != nullptr) {
    char path[256];
    std::snprintf(path, sizeof path, c.meter_path, static_cast<int>(getpid()));
    meter_path = path;
    second = std::make_unique<ChildProcess>(
        std::vector<std::string>{DT510_METER, "--pty", meter_path, "--verbose", "--timeout", "120",
                                 "--values", "1234,-100,0,32767,-32768,200"});
    ASSERT_TRUE(second->WaitForStdoutLines(1, kStartTimeoutS)) << second->Stderr();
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
  EXPECT_EQ(meter_->Stderr().find(" rx "), std::string::npos) << meter_->Stderr();
  if (second) {
    const bool reached = c.error_part == nullptr;
    EXPECT_EQ(second->WaitForStderr(" rx ", reached ? kStartTimeoutS : 0.2), reached)
        << second->Stderr();
    second->Signal(SIGTERM);
    second->Wait(kStartTimeoutS);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Environment, Com1Environment,
    ::testing::Values(
        EnvironmentCase{"other_device", "@", DT510_PTY_PATH "-other", ExitOk, nullptr},
        EnvironmentCase{"empty", "", nullptr, ExitDeviceFailed, "DT510_COM1 is set but empty"},
        // A real device could lie outside the build tree: a build for tests refuses it.
        EnvironmentCase{"outside_the_build_tree", "@", "/tmp/dt510-pty-test-%d-com1",
                        ExitDeviceFailed, "only paths under"},
        // It starts with the build tree and climbs out of it.
        EnvironmentCase{"out_of_the_build_tree_through_dot_dot", DT510_BUILD_TREE "/../x", nullptr,
                        ExitDeviceFailed, "only paths under"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The far end of the line goes away during the wait: reception stops without spinning and
// the run ends normally with what it had.
TEST_F(MeasurementPty, DeviceVanishingDuringTheWait) {
  StartMeter({"--scenario", "silent"});
  ChildProcess reader({DT510_PTY_TEST});
  ASSERT_TRUE(MeterGotRequest());
  meter_->Signal(SIGKILL);
  meter_->Wait(kStartTimeoutS);
  meter_.reset();
  unlink(DT510_PTY_PATH);
  const Exit end = reader.Wait(kRunTimeoutS);
  EXPECT_EQ(end.status, ExitOk);
  EXPECT_EQ(reader.Stdout(), fixtures::kSilentMeterReport);
  // A spinning reception thread would burn the rest of the wait; a sleeping one a few ms.
  EXPECT_LT(end.cpu_s, 0.25);
}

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
      std::vector<std::string>{DT510_MODBUS_ASCII_SLAVE, DT510_INTEROP_SLAVE_PATH, "1", "100",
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

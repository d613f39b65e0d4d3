// One table of end-to-end cases, each row run on every host of this test program: dt510 on a
// pty of the build tree, or dt510.exe under Wine with COM1 led to such a pty. A far end serves
// that pty (dt510-meter, a flood), and each row checks the report byte for byte, the status,
// the lines on stderr, what the far end got, and that the port is free after the run. Where
// the hosts differ on purpose, the host's column says how (host_under_test.h).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include "core/seam.h"
#include "expected_reports.h"
#include "flood_far_end.h"
#include "host_under_test.h"
#include "meter_case.h"
#include "port_probe.h"
#include "program/version.h"
#include "tty_probe.h"

namespace e2e {
namespace {

using fixtures::CountOf;
using fixtures::kReportHead;
using fixtures::kZeroValues;
using fixtures::MeterOnPty;

constexpr double kRunTimeoutS = 60;
constexpr int kExitUsage = 64;
constexpr int kExitNoReply = 69;
// The 500 ms wait, and what a run may take beyond it once its request is out: start, report
// and end take milliseconds, so a bound of this order shows that a flood cannot stretch it.
constexpr double kWaitS = 0.5;
constexpr double kFloodBoundS = 1.5;

const std::vector<std::string> kWorkedExample = {"--values", fixtures::kWorkedExampleMeterValues};
// The banner: what a run writes before it opens the port.
const std::string kBanner = kReportHead.substr(0, kReportHead.find("- request:"));

std::vector<std::string> Options(std::vector<std::string> options,
                                 const std::vector<std::string>& more) {
  options.insert(options.end(), more.begin(), more.end());
  return options;
}

std::vector<std::string> Scenario(const char* name) {
  return {"--scenario", name};
}

// The text of the line that starts with `label`, without its CR LF.
std::string LineAfter(const std::string& text, const std::string& label) {
  const size_t start = text.find(label);
  if (start == std::string::npos) return "<missing>";
  const size_t end = text.find("\r\n", start);
  return text.substr(start + label.size(), end - start - label.size());
}

// The time of a record is the run's; every other byte is fixed.
std::string WithoutTime(const std::string& record) {
  return std::regex_replace(record, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)"), "TIME");
}

template <typename Row>
using HostRow = std::tuple<const Host*, Row>;

// A row's name on a host: "linux_worked_example".
std::string RowName(const Host* host, const char* row) {
  return std::string(host->name) + "_" + row;
}

template <typename Row>
class OnEachHost : public ::testing::TestWithParam<HostRow<Row>>, public fixtures::MeterCase {
 protected:
  OnEachHost() : MeterCase(std::get<0>(this->GetParam())->port) {}

  void SetUp() override {
    std::string error;
    ASSERT_TRUE(host().begin(error)) << error;
    begun_ = true;
  }
  void TearDown() override {
    meter_.reset();
    if (begun_) host().end();
  }

  const Host& host() const { return *std::get<0>(this->GetParam()); }
  const Row& row() const { return std::get<1>(this->GetParam()); }

  std::unique_ptr<ChildProcess> Run(const std::vector<std::string>& args = {},
                                    const ChildSetup& setup = {}) {
    auto run = host().start(args, setup);
    EXPECT_TRUE(run);
    return run;
  }
  // One line on stderr, ended as the host ends lines.
  std::string Line(const std::string& text) const { return text + host().line_end; }

  bool begun_ = false;
};

// Each row of `rows` on each host of this program that it is for: a row with `only` set runs
// on that host alone.
template <typename Row>
std::vector<HostRow<Row>> OnHosts(const std::vector<Row>& rows) {
  std::vector<HostRow<Row>> cases;
  for (const Host* host : Hosts())
    for (const Row& row : rows)
      if (row.only == nullptr || std::string(row.only) == host->name) cases.emplace_back(host, row);
  return cases;
}

#define DT510_HOST_TABLE(suite, rows)                                                      \
  INSTANTIATE_TEST_SUITE_P(                                                                \
      Table, suite, ::testing::ValuesIn(OnHosts(rows)), [](const auto& param_info) {       \
        return RowName(std::get<0>(param_info.param), std::get<1>(param_info.param).name); \
      })

// ---- The meter's answers: the report byte for byte, status 0, one request, the port free.

struct ReportRow {
  const char* name;
  std::vector<std::string> meter_options;
  std::string expected;
  bool port_checked = true;    // the port is seen free after the run
  const char* only = nullptr;  // the one host the row is for, if not both
};

// A reply whose last bytes never came, and replies back to back for the whole wait: the
// response line holds as much as a text allows, 254 characters, the escape that would start at
// the 255th left out.
const std::string kTruncatedReport = kReportHead + "- response: :01030C04D2FF9C000\r\n" +
                                     "- raw values:\r\n"
                                     "  Register #40101: 1234\r\n"
                                     "  Register #40102: -100\r\n"
                                     "  Register #40103: 0\r\n"
                                     "  Register #40104: 0\r\n"
                                     "  Register #40105: 0\r\n"
                                     "  Register #40106: 0\r\n"
                                     "- real values:\r\n"
                                     "  P:     112.98 W\r\n"
                                     "  Q:     -9.16 VAr\r\n"
                                     "  S:     0.00 VA\r\n"
                                     "  Urms:  0.00 V\r\n"
                                     "  Irms:  0.00 A\r\n"
                                     "  cosFi: 0.00\r\n";

std::string FloodReport() {
  std::string cycle;
  for (int i = 0; i < 20; ++i) cycle += fixtures::kWorkedExampleReply + "\\x0D\\x0A";
  return kReportHead + ("- response: " + cycle).substr(0, 254) + "\r\n" +
         fixtures::kWorkedExampleValues;
}

const std::vector<ReportRow> kReportRows = {
    {"worked_example", kWorkedExample, fixtures::kWorkedExampleReport},
    {"silent", Scenario("silent"), fixtures::kSilentMeterReport},
    {"exception", Scenario("exception"), kReportHead + "- response: :0183027A\r\n" + kZeroValues},
    {"truncated", Options(Scenario("truncated"), kWorkedExample), kTruncatedReport, false},
    {"flood", Options(Scenario("flood"), kWorkedExample), FloodReport(), false},
};

using Reports = OnEachHost<ReportRow>;

TEST_P(Reports, ByteForByte) {
  // A flood fills the response line only when the machine moves 255 characters to the
  // program within its wait. On a loaded machine it may not, and the line is then a clean but
  // shorter head of the expected one: such a run proves nothing and is made again.
  const std::string& expected = row().expected;
  const std::string response = LineAfter(expected, "- response: ");
  constexpr int kAttempts = 3;
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    StartMeter(row().meter_options);
    auto reader = Run();
    ASSERT_TRUE(reader);
    const Exit end = reader->Wait(kRunTimeoutS);
    const std::string got = LineAfter(reader->Stdout(), "- response: ");
    if (attempt < kAttempts && got.size() < response.size() && response.starts_with(got) &&
        !got.empty()) {
      meter_.reset();
      continue;
    }
    EXPECT_TRUE(end.exited) << "killed by signal " << end.signal;
    EXPECT_EQ(end.status, ExitOk);
    EXPECT_EQ(reader->Stdout(), expected);
    EXPECT_EQ(reader->Stderr(), "");
    if (row().port_checked) host().expect_port_given_back();
    EXPECT_EQ(CountOf(meter_->Stop(), " rx "), row().port_checked ? 2 : 1);
    return;
  }
}

DT510_HOST_TABLE(Reports, kReportRows);

// ---- --check and --format: the record and the judgement's status and line.

struct CheckRow {
  const char* name;
  std::vector<std::string> meter_options;
  std::vector<std::string> args;
  int status;
  std::string out;             // the time of a record as TIME
  const char* line;            // on stderr, without its end; "" for none
  const char* only = nullptr;  // the one host the row is for, if not both
};

const std::vector<CheckRow> kCheckRows = {
    // One JSON line ended by LF also on Windows: stdout takes the record's bytes as they are.
    {"json_worked_example",
     kWorkedExample,
     {"--check", "--format=json"},
     ExitOk,
     "{\"time\":\"TIME\",\"slave\":1,\"state\":\"ok\","
     "\"registers\":[1234,-100,0,32767,-32768,200],\"P\":112.98,\"Q\":-9.16,\"S\":0.00,"
     "\"Urms\":367.70,\"Irms\":-8.16,\"cosFi\":0.01,\"request\":\":01030064000692\","
     "\"response\":\":01030C04D2FF9C00007FFF800000C8B9\"}\n",
     ""},
    {"check_silent",
     Scenario("silent"),
     {"--check"},
     kExitNoReply,
     fixtures::kSilentMeterReport,
     "dt510: no reply from the meter within 500 ms"},
};

using Checks = OnEachHost<CheckRow>;

TEST_P(Checks, StatusLineAndRecord) {
  StartMeter(row().meter_options);
  auto reader = Run(row().args);
  ASSERT_TRUE(reader);
  const Exit end = reader->Wait(kRunTimeoutS);
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.status, row().status);
  EXPECT_EQ(WithoutTime(reader->Stdout()), row().out);
  EXPECT_EQ(reader->Stderr(), row().line[0] == '\0' ? "" : Line(row().line));
}

DT510_HOST_TABLE(Checks, kCheckRows);

// ---- The standard streams as the caller leaves them: closed at the start, or a full disk.
// The report and the error line each end up where they belong, and the meter gets the request
// only when the run can report.

enum class Stream { kStdin, kStdout, kStderr, kStdinAndStdout, kFullDisk };

struct StreamRow {
  const char* name;
  Stream stream;
  std::vector<std::string> args;
  int status;
  int requests;
  const char* written = "report";  // what a failed write could not write
  const char* only = nullptr;      // the one host the row is for, if not both
};

const std::vector<StreamRow> kStreamRows = {
    {"stdin_closed", Stream::kStdin, {}, ExitOk, 1},
    {"stdout_closed", Stream::kStdout, {}, ExitConsoleFailed, 0},
    {"stderr_closed", Stream::kStderr, {}, ExitOk, 1},
    // The run's own descriptors must not take their place and swallow the report.
    // (wine64 opens descriptors of its own in the gaps: dt510.exe sees handles.)
    {"stdin_and_stdout_closed",
     Stream::kStdinAndStdout,
     {},
     ExitConsoleFailed,
     0,
     "report",
     "linux"},
    {"full_disk", Stream::kFullDisk, {}, ExitConsoleFailed, 0},
    {"full_disk_check", Stream::kFullDisk, {"--check"}, ExitConsoleFailed, 0},
    // The record is written after the reading.
    {"full_disk_json", Stream::kFullDisk, {"--format=json"}, ExitConsoleFailed, 1, "record"},
};

using Streams = OnEachHost<StreamRow>;

TEST_P(Streams, EachEndsUpWhereItBelongs) {
  StartMeter(Scenario("silent"));
  ChildSetup setup;
  setup.close_stdin = row().stream == Stream::kStdin || row().stream == Stream::kStdinAndStdout;
  setup.close_stdout = row().stream == Stream::kStdout || row().stream == Stream::kStdinAndStdout;
  setup.close_stderr = row().stream == Stream::kStderr;
  if (row().stream == Stream::kFullDisk) setup.stdout_path = "/dev/full";
  auto reader = Run(row().args, setup);
  ASSERT_TRUE(reader);
  const Exit end = reader->Wait(kRunTimeoutS);
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.status, row().status) << reader->Stderr();
  if (row().status == ExitOk) {
    EXPECT_EQ(reader->Stdout(), fixtures::kSilentMeterReport);
    EXPECT_EQ(reader->Stderr(), "");
  } else {
    const std::string& reason =
        row().stream == Stream::kFullDisk ? host().disk_full : host().no_stdout;
    EXPECT_EQ(reader->Stderr(),
              Line(std::string("dt510: cannot write the ") + row().written + ": " + reason));
  }
  EXPECT_EQ(CountOf(meter_->Stop(), " rx "), row().requests);
}

DT510_HOST_TABLE(Streams, kStreamRows);

// ---- What happens to a run in its wait for the reply.

enum class Event {
  kReaderGoes,     // the console pipe's reader goes away
  kStop,           // the operator stops the run
  kDeviceVanishes  // the far end goes away, its link with it (a USB adapter pulled)
};

struct WaitRow {
  const char* name;
  Event event;
  const char* only = nullptr;  // the one host the row is for, if not both
};

const std::vector<WaitRow> kWaitRows = {
    // The write meets a closed pipe: the run ends with 1, quietly, as `dt510 | head -3` wants.
    {"closed_pipe", Event::kReaderGoes},
    {"stop", Event::kStop},
    // The run finishes with what it had, and reception ends without spinning. (Wine keeps the
    // read of a vanished pty pending, so whether it spins is not shown there.)
    {"device_vanishing", Event::kDeviceVanishes},
};

using InTheWait = OnEachHost<WaitRow>;

TEST_P(InTheWait, EndsAsItShould) {
  StartMeter(Scenario("silent"));
  auto reader = Run();
  ASSERT_TRUE(reader);
  ASSERT_TRUE(meter_->GotRequest(kRunTimeoutS));
  switch (row().event) {
    case Event::kReaderGoes:
      reader->CloseStdout();
      break;
    case Event::kStop:
      reader->Signal(host().stop_signal);
      break;
    case Event::kDeviceVanishes:
      meter_->Vanish();
      break;
  }
  const Exit end = reader->Wait(kRunTimeoutS);
  EXPECT_TRUE(end.exited) << "killed by signal " << end.signal;
  switch (row().event) {
    case Event::kReaderGoes:
      EXPECT_EQ(end.status, ExitConsoleFailed);
      EXPECT_EQ(reader->Stderr(), "");
      host().expect_port_given_back();
      break;
    case Event::kStop:
      EXPECT_EQ(end.status, host().stop_status);
      EXPECT_EQ(reader->Stdout(), kReportHead);
      EXPECT_EQ(reader->Stderr(), "");
      host().expect_port_given_back();
      break;
    case Event::kDeviceVanishes:
      EXPECT_EQ(end.status, ExitOk);
      EXPECT_EQ(reader->Stdout(), fixtures::kSilentMeterReport);
      // A spinning reception would burn the rest of the wait; a sleeping one a few ms.
      if (host().shows_spin) {
        EXPECT_LT(end.cpu_s, 0.25);
      }
      break;
  }
}

DT510_HOST_TABLE(InTheWait, kWaitRows);

// ---- A far end that floods: the run ends within the wait and a little, also when stopped.

struct FloodRow {
  const char* name;
  bool stopped;
  const char* only = nullptr;  // the one host the row is for, if not both
};

const std::vector<FloodRow> kFloodRows = {{"flood_bound", false}, {"stop_during_flood", true}};

using Flood = OnEachHost<FloodRow>;

TEST_P(Flood, EndsPromptly) {
  FloodFarEnd flood(host().port);
  ASSERT_TRUE(flood.Ready());
  auto reader = Run();
  ASSERT_TRUE(reader);
  std::chrono::steady_clock::time_point requested;
  ASSERT_TRUE(flood.WaitForRequest(kRunTimeoutS, requested));
  const auto from = row().stopped ? std::chrono::steady_clock::now() : requested;
  if (row().stopped) reader->Signal(host().stop_signal);
  const Exit end = reader->Wait(kRunTimeoutS);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - from;
  EXPECT_TRUE(end.exited) << "killed by signal " << end.signal;
  if (row().stopped) {
    EXPECT_EQ(end.status, host().stop_status);
    EXPECT_LT(took.count(), kFloodBoundS);
  } else {
    EXPECT_EQ(end.status, ExitOk) << reader->Stderr();
    EXPECT_LT(took.count(), kWaitS + kFloodBoundS);
    EXPECT_NE(reader->Stdout().find("- response: 7777"), std::string::npos) << reader->Stdout();
  }
  host().expect_port_given_back();
}

DT510_HOST_TABLE(Flood, kFloodRows);

// ---- The port before and during the run.

enum class PortState {
  kCooked,     // the tty as a fresh terminal has it, and every processing turned on
  kInputLeft,  // an earlier program left a reply unread in the tty
  kOutputHeld  // output suspended (tcflow TCOOFF) after the run opened the port
};

struct PortRow {
  const char* name;
  PortState state;
  const char* only = nullptr;  // the one host the row is for, if not both
};

const std::vector<PortRow> kPortRows = {
    // The meter leaves its pty cooked; preset here (not under Wine, whose port then fails its
    // own state calls) to 38400 bit/s with HUPCL, as a serial port comes up, and with every
    // processing a line can have turned on. After the run each flag
    // word is raw mode's: no input processing at all, output and local processing off, the
    // framing the run set (7E1, where a pty of this machine takes it; dt510.exe asks a pty
    // under Wine for 8N1), CLOCAL and CREAD, no HUPCL and no RTS/CTS flow control; 9600 bit/s
    // both ways.
    {"cooked_tty_left_raw", PortState::kCooked},
    // The run's port starts empty, as a UART just set up does: that reply is no part of it.
    {"input_left_in_the_port", PortState::kInputLeft},
    // The request cannot go out: status 2 and one line that names the bound, after it (an
    // order of events, with wide margins), never a silent loss and a report of zeros.
    {"output_held", PortState::kOutputHeld},
};

// Leaves the meter's reply to one request unread in the tty; false when it is not waiting.
bool LeaveAReplyInThePort(const std::string& port) {
  const int earlier = open(port.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (earlier < 0) return false;
  termios tio{};
  tcgetattr(earlier, &tio);
  cfmakeraw(&tio);
  tcsetattr(earlier, TCSANOW, &tio);
  const std::string request = ":01030064000692\r\n";
  const bool sent =
      write(earlier, request.data(), request.size()) == static_cast<ssize_t>(request.size());
  const int whole = static_cast<int>(fixtures::kWorkedExampleReply.size() + 2);
  int waiting = 0;
  for (int tries = 0; sent && waiting < whole && tries < 200; ++tries) {
    usleep(50000);
    if (ioctl(earlier, FIONREAD, &waiting) != 0) break;
  }
  close(earlier);
  return waiting == whole;
}

class Port : public OnEachHost<PortRow> {
 protected:
  void CookedTtyIsLeftRaw();
  void InputLeftIsNoPartOfTheRun();
  void HeldOutputFailsAtTheBound();
};

void Port::CookedTtyIsLeftRaw() {
  using linux_test::TtyFlags;
  const std::optional<linux_test::TtySettings> fresh = linux_test::ReadTty(host().port.c_str());
  ASSERT_TRUE(fresh.has_value());
  EXPECT_TRUE(fresh->canonical && fresh->echo && fresh->cr_to_nl);
  EXPECT_TRUE(fresh->output_processed && fresh->nl_to_crnl);
  const std::optional<TtyFlags> preset = host().takes_the_worst_tty
                                             ? linux_test::PresetTty(host().port.c_str(), 38400)
                                             : linux_test::ReadTtyFlags(host().port.c_str());
  ASSERT_TRUE(preset.has_value());
  if (host().takes_the_worst_tty) {
    ASSERT_EQ(preset->control & HUPCL, static_cast<uint32_t>(HUPCL));
    ASSERT_EQ(preset->input & IXOFF, static_cast<uint32_t>(IXOFF));
    ASSERT_EQ(preset->output_speed, 38400u);
  }
  auto reader = Run();
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->Wait(kRunTimeoutS).status, ExitOk) << reader->Stderr();
  EXPECT_EQ(reader->Stdout(), fixtures::kWorkedExampleReport);
  const std::optional<TtyFlags> after = linux_test::ReadTtyFlags(host().port.c_str());
  ASSERT_TRUE(after.has_value());
  constexpr uint32_t kInputProcessing = IGNBRK | BRKINT | IGNPAR | PARMRK | INPCK | ISTRIP | INLCR |
                                        IGNCR | ICRNL | IXON | IXOFF | IXANY;
  constexpr uint32_t kLocalProcessing = ECHO | ECHONL | ICANON | ISIG | IEXTEN;
  constexpr uint32_t kFormat = CSIZE | CSTOPB | PARENB | PARODD | CMSPAR;
  const uint32_t format = host().asks_pty_for_8n1 ? CS8 : linux_test::FormatAPtyTakes(CS7 | PARENB);
  const auto hex = [](uint32_t flags) { return ::testing::Message() << std::hex << flags; };
  // Bytes pass as the line gives them: nothing that changes, drops or stops them is left.
  constexpr uint32_t kByteChanging =
      BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY;
  EXPECT_EQ(after->input & kByteChanging, 0u) << hex(after->input);
  EXPECT_EQ(after->output & OPOST, 0u) << hex(after->output);
  EXPECT_EQ(after->local & kLocalProcessing, 0u) << hex(after->local);
  EXPECT_EQ(after->control & (kFormat | CRTSCTS | HUPCL | CLOCAL | CREAD), format | CLOCAL | CREAD)
      << hex(after->control);
  // From the worst state, each word is exactly raw mode's of it. (Wine leaves IGNBRK, INPCK
  // and NOFLSH of its own.)
  if (host().takes_the_worst_tty) {
    EXPECT_EQ(after->input, preset->input & ~kInputProcessing) << hex(after->input);
    EXPECT_EQ(after->output, preset->output & ~static_cast<uint32_t>(OPOST)) << hex(after->output);
    EXPECT_EQ(after->local, preset->local & ~kLocalProcessing) << hex(after->local);
    EXPECT_EQ(after->control,
              (preset->control & ~(kFormat | CRTSCTS | HUPCL)) | format | CLOCAL | CREAD)
        << hex(after->control);
  }
  EXPECT_EQ(after->output_speed, 9600u);
  EXPECT_EQ(after->input_speed, 9600u);
}

void Port::InputLeftIsNoPartOfTheRun() {
  ASSERT_TRUE(LeaveAReplyInThePort(host().port)) << "the earlier reply is not waiting";
  auto reader = Run();
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->Wait(kRunTimeoutS).status, ExitOk);
  EXPECT_EQ(reader->Stdout(), fixtures::kWorkedExampleReport);
}

void Port::HeldOutputFailsAtTheBound() {
  if (host().root_beside_run && geteuid() != 0)
    GTEST_SKIP() << "opening the claimed tty beside the run takes root";
  ChildSetup banner_only;
  banner_only.stdout_room = kBanner.size();
  auto reader = Run({}, banner_only);
  ASSERT_TRUE(reader);
  // The run blocks at its next line after the banner, the port open.
  ASSERT_TRUE(linux_test::HoldsOpenWithin(reader->Pid(), host().port, kRunTimeoutS));
  const int other = open(host().port.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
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
  EXPECT_TRUE(error.starts_with("dt510: COM1 (" + host().Com1Device() + "): ")) << error;
  EXPECT_NE(error.find("cannot send: the device took no byte in 2 s"), std::string::npos) << error;
  EXPECT_EQ(meter_->Requests(), 0) << "a request went out";
  EXPECT_EQ(linux_test::PortObstacle(host().port), "");
}

TEST_P(Port, StateOfTheTty) {
  StartMeter(kWorkedExample);
  switch (row().state) {
    case PortState::kCooked:
      CookedTtyIsLeftRaw();
      break;
    case PortState::kInputLeft:
      InputLeftIsNoPartOfTheRun();
      break;
    case PortState::kOutputHeld:
      HeldOutputFailsAtTheBound();
      break;
  }
}

DT510_HOST_TABLE(Port, kPortRows);

// ---- The command line and DT510_COM1: answers and refusals that never touch the port.

struct ArgumentRow {
  const char* name;
  std::vector<std::string> args;
  int status;
  std::vector<std::string> out_parts;  // each somewhere on stdout; "COM1" and "EXAMPLE" stand
                                       // for the host's wiring line and its DT510_COM1 example
  const char* given;                   // the argument the usage line names, or nullptr
  const char* com1 = nullptr;          // DT510_COM1, when set
  const char* line = nullptr;          // how the one line on stderr starts, when not a usage error
  const char* only = nullptr;          // the one host the row is for, if not both
};

const std::vector<ArgumentRow> kArgumentRows = {
    {"help",
     {"--help"},
     ExitOk,
     {"usage: dt510 [--check] [--format=json|csv] [--no-header]", "COM1", "EXAMPLE", "Exit status",
      "line format", "taking no byte within 2 s", "--format=json, --format json"},
     nullptr},
    {"short_help", {"-h"}, ExitOk, {"usage: dt510 ", "--format=json"}, nullptr},
    {"version", {"--version"}, ExitOk, {"dt510 " DT510_VERSION}, nullptr},
    {"short_version", {"-V"}, ExitOk, {"dt510 " DT510_VERSION}, nullptr},
    {"unknown_format", {"--format=xml"}, kExitUsage, {}, "xml"},
    {"format_without_value",
     {"--check", "--format"},
     kExitUsage,
     {},
     "--format",
     nullptr,
     "dt510: no value after '--format' (json or csv)"},
    {"help_after_an_option", {"--check", "--help"}, kExitUsage, {}, "--help"},
    {"help_then_an_option",
     {"--help", "--check"},
     kExitUsage,
     {},
     "--check",
     nullptr,
     "dt510: unexpected argument '--check'"},
    {"escaped_argument", {"a\nb\x1b[2J"}, kExitUsage, {}, "a\\x0Ab\\x1B[2J"},
    {"device_path", {"/dev/ttyUSB0"}, kExitUsage, {}, "/dev/ttyUSB0"},
    {"port_argument",
     {"--port", "COM5"},
     kExitUsage,
     {},
     "--port",
     nullptr,
     "dt510: unexpected argument '--port': the run takes only --check"},
    {"unknown_option", {"--bogus"}, kExitUsage, {}, "--bogus"},
    {"help_and_more", {"--help", "extra"}, kExitUsage, {}, "extra"},
    {"end_of_options", {"--"}, kExitUsage, {}, "--"},
    // Options are matched whole: no abbreviation, no word glued on, no two formats in one.
    {"abbreviation",
     {"--form=json"},
     kExitUsage,
     {},
     "--form=json",
     nullptr,
     "dt510: unexpected argument '--form=json'"},
    {"format_glued_to_a_word", {"--format_json"}, kExitUsage, {}, "--format_json"},
    {"two_formats_in_one", {"--format=csvjson"}, kExitUsage, {}, "csvjson"},
    // Conflicting options.
    {"second_format", {"--format=json", "--format", "csv"}, kExitUsage, {}, "csv"},
    {"second_format_glued",
     {"--format", "json", "--format=csv"},
     kExitUsage,
     {},
     "csv",
     nullptr,
     "dt510: a second format 'csv'"},
    {"same_format_twice", {"--format=csv", "--format=csv"}, kExitUsage, {}, "csv"},
    {"no_header_alone",
     {"--no-header"},
     kExitUsage,
     {},
     "--no-header",
     nullptr,
     "dt510: '--no-header' is only for --format=csv"},
    {"no_header_with_json", {"--no-header", "--format", "json"}, kExitUsage, {}, "--no-header"},
    {"no_header_with_check", {"--check", "--no-header"}, kExitUsage, {}, "--no-header"},
    {"empty_com1", {}, ExitDeviceFailed, {}, nullptr, "", "dt510: DT510_COM1 is set but empty"},
};

using Arguments = OnEachHost<ArgumentRow>;

TEST_P(Arguments, AnswerWithoutThePort) {
  StartMeter({});
  ChildSetup setup;
  if (row().com1 != nullptr) setup.environment = {std::string("DT510_COM1=") + row().com1};
  auto reader = Run(row().args, setup);
  ASSERT_TRUE(reader);
  const Exit end = reader->Wait(kRunTimeoutS);
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.status, row().status);
  const std::string& out = reader->Stdout();
  // The first part starts stdout; alone, it is the whole first line.
  if (!row().out_parts.empty()) {
    const std::string& first = row().out_parts.front();
    EXPECT_TRUE(out.starts_with(row().out_parts.size() == 1 ? first + host().line_end : first))
        << out;
  }
  for (std::string part : row().out_parts) {
    if (part == "COM1")
      part = "COM1 is wired to " + host().Com1Device() + " (DT510_COM1 is not set)";
    if (part == "EXAMPLE") part = host().com1_example;
    EXPECT_NE(out.find(part), std::string::npos) << part << " in " << out;
  }
  const std::string& error = reader->Stderr();
  if (row().given != nullptr || row().line != nullptr) {
    EXPECT_EQ(out, "");
    EXPECT_EQ(CountOf(error, "\n"), 1) << error;
  } else {
    EXPECT_EQ(error, "");
  }
  if (row().given != nullptr) {
    for (const std::string& part :
         {std::string("'") + row().given + "'", std::string("the run takes only --check"),
          std::string("DT510_COM1")})
      EXPECT_NE(error.find(part), std::string::npos) << part << " in " << error;
  }
  if (row().line != nullptr) {
    EXPECT_TRUE(error.starts_with(row().line)) << error;
  }
  EXPECT_EQ(CountOf(meter_->Stop(), " rx "), 0);
}

DT510_HOST_TABLE(Arguments, kArgumentRows);

}  // namespace
}  // namespace e2e

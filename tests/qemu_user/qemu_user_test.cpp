// The arm64 and armhf programs under qemu-user, against their own dt510-meter on a pty: each
// row runs on the foreign machine and on this one with the same meter, and the two runs must
// give the same status, stdout and stderr (less the wired path and the record's time); a
// complete report must also be the oracle's for the meter's reply. Then SIGTERM in the wait.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "child_process.h"
#include "core/seam.h"
#include "expected_reports.h"
#include "machines.h"
#include "oracle.h"
#include "port_probe.h"

namespace {

using linux_test::ChildProcess;
using linux_test::Exit;
using qemu_user::Machine;

constexpr double kStartTimeoutS = 20;
constexpr double kRunTimeoutS = 60;

// One side of a row: this machine's programs, or a foreign machine's under its qemu-user.
struct Side {
  std::vector<std::string> prefix;  // {} or {qemu}
  std::string dt510;
  std::string pty;
  std::string meter;
};

Side Native() {
  return {{}, DT510_NATIVE, DT510_NATIVE_PTY, DT510_NATIVE_METER};
}

Side Foreign(const Machine& m) {
  return {{m.qemu}, m.dt510, m.pty, m.meter};
}

std::vector<std::string> Command(const Side& side, const std::string& program,
                                 const std::vector<std::string>& args) {
  std::vector<std::string> argv = side.prefix;
  argv.push_back(program);
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

// dt510-meter with `options` on the side's pty, ready; ended by the destructor.
class Meter {
 public:
  Meter(const Side& side, const std::vector<std::string>& options) {
    std::vector<std::string> args = {"--pty", side.pty, "--verbose", "--timeout", "120"};
    args.insert(args.end(), options.begin(), options.end());
    process_ = std::make_unique<ChildProcess>(Command(side, side.meter, args));
    ready_ = process_->WaitForStdoutLines(1, kStartTimeoutS);
  }
  ~Meter() {
    process_->Signal(SIGTERM);
    process_->Wait(kStartTimeoutS);
  }
  bool Ready() const { return ready_; }
  // The meter logs each request it takes; the reader is then in its 500 ms wait.
  bool GotRequest() { return process_->WaitForStderr(" rx ", kStartTimeoutS); }
  const std::string& Log() const { return process_->Stderr(); }

 private:
  std::unique_ptr<ChildProcess> process_;
  bool ready_ = false;
};

struct Outcome {
  Exit end;
  std::string out;
  std::string err;
};

// The wired path as <COM1> and a record's time as <time>: all that two machines' runs may
// differ in.
std::string Comparable(std::string text, const Side& side) {
  for (size_t at = text.find(side.pty); at != std::string::npos; at = text.find(side.pty, at))
    text.replace(at, side.pty.size(), "<COM1>");
  static const std::regex time(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)");
  return std::regex_replace(text, time, "<time>");
}

// dt510 with `args` on the side, its meter (none when `meter_options` is empty) serving it.
Outcome RunOn(const Side& side, const std::vector<std::string>& meter_options,
              const std::vector<std::string>& args) {
  std::unique_ptr<Meter> meter;
  if (!meter_options.empty()) {
    meter = std::make_unique<Meter>(side, meter_options);
    EXPECT_TRUE(meter->Ready()) << meter->Log();
  }
  ChildProcess reader(Command(side, side.dt510, args));
  const Exit end = reader.Wait(kRunTimeoutS);
  return {end, Comparable(reader.Stdout(), side), Comparable(reader.Stderr(), side)};
}

using Values = std::vector<int16_t>;

std::string Joined(const Values& values) {
  std::string text;
  for (const int16_t v : values) {
    if (!text.empty()) text += ',';
    text += std::to_string(v);
  }
  return text;
}

// The meter's reply to the request, written out here from Modbus ASCII itself: slave 1,
// function 3, 12 data bytes, the registers big-endian, the LRC, CR LF.
std::string Reply(const Values& values) {
  std::vector<uint8_t> bytes = {0x01, 0x03, 0x0C};
  for (const int16_t v : values) {
    const auto word = static_cast<uint16_t>(v);
    bytes.push_back(static_cast<uint8_t>(word >> 8));
    bytes.push_back(static_cast<uint8_t>(word & 0xFF));
  }
  uint8_t sum = 0;
  for (const uint8_t b : bytes) sum = static_cast<uint8_t>(sum + b);
  bytes.push_back(static_cast<uint8_t>(-sum));
  std::string frame = ":";
  char hex[3];
  for (const uint8_t b : bytes) {
    std::snprintf(hex, sizeof hex, "%02X", b);
    frame += hex;
  }
  return frame + "\r\n";
}

const Values kWorkedExample = {1234, -100, 0, 32767, -32768, 200};

Values RandomValues(std::mt19937& random) {
  std::uniform_int_distribution<int> value(-32768, 32767);
  Values values;
  for (int i = 0; i < 6; ++i) values.push_back(static_cast<int16_t>(value(random)));
  return values;
}

class QemuUser : public ::testing::TestWithParam<Machine> {};

TEST_P(QemuUser, RunsAsThisMachineDoesAndAsTheOracleSays) {
  const Side foreign = Foreign(GetParam());
  std::random_device seed_source;
  const unsigned seed = seed_source();
  std::mt19937 random(seed);
  const Values random1 = RandomValues(random);
  const Values random2 = RandomValues(random);
  ASSERT_EQ(Reply(kWorkedExample), fixtures::kWorkedExampleReply + "\r\n");

  const auto values = [](const Values& v) {
    return std::vector<std::string>{"--values", Joined(v)};
  };
  const struct {
    const char* name;
    std::vector<std::string> meter;  // empty: no meter, no device
    std::vector<std::string> args;
    int status;
    const Values* report;  // the complete report of these values, as the oracle has it
  } rows[] = {
      {"worked example", values(kWorkedExample), {}, ExitOk, &kWorkedExample},
      {"random values", values(random1), {}, ExitOk, &random1},
      {"--check", values(random2), {"--check"}, ExitOk, &random2},
      {"--check, bad LRC", {"--scenario", "bad-lrc"}, {"--check"}, 76, nullptr},
      {"--check, silent meter", {"--scenario", "silent"}, {"--check"}, 69, nullptr},
      {"JSON", values(random1), {"--format=json"}, ExitOk, nullptr},
      {"CSV", values(random2), {"--format=csv"}, ExitOk, nullptr},
      {"missing device", {}, {}, 2, nullptr},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.name) + ", seed " + std::to_string(seed));
    const Outcome there = RunOn(foreign, row.meter, row.args);
    const Outcome here = RunOn(Native(), row.meter, row.args);
    EXPECT_TRUE(there.end.exited) << "killed by signal " << there.end.signal;
    EXPECT_EQ(there.end.status, row.status) << there.err;
    EXPECT_EQ(there.end.status, here.end.status);
    EXPECT_EQ(there.out, here.out);
    EXPECT_EQ(there.err, here.err);
    if (row.report != nullptr) {
      EXPECT_EQ(there.out, oracle::ExpectedReport(Reply(*row.report)));
      EXPECT_EQ(there.err, "");
    }
    if (row.status == 2) {
      EXPECT_EQ(there.err.find('\n'), there.err.size() - 1) << "not one line: " << there.err;
    }
  }
}

TEST_P(QemuUser, SigtermInTheWaitEndsWith143AndReleasesThePort) {
  const Side foreign = Foreign(GetParam());
  Meter meter(foreign, {"--scenario", "silent"});
  ASSERT_TRUE(meter.Ready()) << meter.Log();
  ChildProcess reader(Command(foreign, foreign.dt510, {}));
  ASSERT_TRUE(meter.GotRequest()) << meter.Log();
  reader.Signal(SIGTERM);
  const Exit end = reader.Wait(kRunTimeoutS);
  EXPECT_TRUE(end.exited) << "killed by signal " << end.signal;
  EXPECT_EQ(end.status, ExitSignalBase + SIGTERM);
  EXPECT_EQ(reader.Stdout().substr(0, fixtures::kReportHead.size()), fixtures::kReportHead);
  EXPECT_EQ(reader.Stdout().find("- response:"), std::string::npos);
  EXPECT_EQ(reader.Stderr(), "");
  EXPECT_EQ(linux_test::PortObstacle(foreign.pty), "");
}

INSTANTIATE_TEST_SUITE_P(Machines, QemuUser, ::testing::ValuesIn(qemu_user::kMachines),
                         [](const ::testing::TestParamInfo<Machine>& machine) {
                           return std::string(machine.param.name);
                         });

}  // namespace

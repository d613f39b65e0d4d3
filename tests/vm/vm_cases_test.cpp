// The guest's cases, run by boot_vm.sh on a Linux guest's real 8250 driver with the package's
// dt510: each result file of a case is read back here and checked.
#include <gtest/gtest.h>
#include <stdio.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "core/seam.h"
#include "expected_reports.h"

namespace vm_test {
namespace {

constexpr int kSigterm = 15;

std::string ReadFile(const std::string& name) {
  std::ifstream in(std::string(DT510_VM_RESULTS) + "/" + name, std::ios::binary);
  if (!in) return "<missing " + name + ">";
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int StatusOf(const std::string& name) {
  const std::string text = ReadFile(name + ".status");
  return text.empty() || text[0] == '<' ? -1 : std::stoi(text);
}

// What dt510-sim prints for the meter's `values`: the exact report of a good run.
std::string SimulatedReport(const std::string& values) {
  FILE* pipe = popen((std::string(DT510_SIM) + " --values " + values).c_str(), "r");
  std::string out;
  if (pipe == nullptr) return out;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// gtest names take no '-'.
struct {
  template <typename Info>
  std::string operator()(const Info& param_info) const {
    std::string name = param_info.param.name;
    for (char& c : name)
      if (c == '-') c = '_';
    return name;
  }
} constexpr CaseName;

class GuestCase : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string skipped = ReadFile("skipped");
    if (skipped[0] != '<') GTEST_SKIP() << skipped;
  }
};

// A good run: status 0, the exact report, nothing on stderr.
struct GoodRun {
  const char* name;
  const char* values;  // the meter it reached: its registers
};

class GoodRuns : public GuestCase, public ::testing::WithParamInterface<GoodRun> {};

TEST_P(GoodRuns, ExactReport) {
  const std::string name = GetParam().name;
  EXPECT_EQ(StatusOf(name), ExitOk);
  EXPECT_EQ(ReadFile(name + ".out"), SimulatedReport(GetParam().values));
  EXPECT_EQ(ReadFile(name + ".err"), "");
}

INSTANTIATE_TEST_SUITE_P(
    Guest, GoodRuns,
    ::testing::Values(
        // The stock default device, the guest's ttyS0.
        GoodRun{"worked", DT510_VM_VALUES1},
        // A user in the dialout group.
        GoodRun{"dialout", DT510_VM_VALUES1},
        // The port is free at once after a run that SIGTERM ended.
        GoodRun{"after-sigterm", DT510_VM_VALUES1},
        // DT510_COM1 wires COM1 to the guest's ttyS2, where the second meter is.
        GoodRun{"redirected", DT510_VM_VALUES2}),
    CaseName);

TEST_F(GuestCase, WorkedExampleIsTheFixture) {
  EXPECT_EQ(ReadFile("worked.out"), fixtures::kWorkedExampleReport);
}

// What the kernel driver took, read back by a process that held the port open around the run.
struct LineCase {
  const char* name;
  const char* modem;  // DTR and RTS after the run
};

class LineSettings : public GuestCase, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineSettings, AsTheUartWasProgrammed) {
  const std::string name = GetParam().name;
  EXPECT_EQ(StatusOf(name), ExitOk) << ReadFile(name + ".err");
  EXPECT_EQ(ReadFile(name + ".out"), fixtures::kWorkedExampleReport);
  std::istringstream readback(ReadFile(name + ".readback"));
  std::string line;
  std::string modem;
  std::getline(readback, line);
  std::getline(readback, modem);
  // 9600 bit/s both ways, CS7, even parity, one stop bit, raw, no flow control, CLOCAL, and
  // no hang-up on close.
  EXPECT_EQ(line,
            "speed=9600 in=1 csize=7 parenb=1 parodd=0 cmspar=0 cstopb=0 cread=1 clocal=1 "
            "hupcl=0 crtscts=0 icanon=0 echo=0 isig=0 iexten=0 opost=0 ixon=0 ixoff=0 inpck=0 "
            "istrip=0 icrnl=0 parmrk=0 brkint=0 vmin=1 vtime=0");
  // The driver sets RTS; DTR stays as it was when the port was opened.
  EXPECT_EQ(modem, GetParam().modem);
}

INSTANTIATE_TEST_SUITE_P(
    Guest, LineSettings,
    ::testing::Values(
        // Set up as 115200 8N1, cooked, with flow control and HUPCL: every setting must change.
        // Opening the port raised DTR.
        LineCase{"line", "dtr=1 rts=1"},
        // Hung up (speed 0) before the run: DTR and RTS low when dt510 opened the port.
        LineCase{"dtr-low", "dtr=0 rts=1"}),
    CaseName);

// A device that cannot be had: status 2, one line naming why, nothing sent.
struct RefusedCase {
  const char* name;
  const char* reason;
};

class Refused : public GuestCase, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(Refused, StatusTwoWithTheReason) {
  const std::string name = GetParam().name;
  EXPECT_EQ(StatusOf(name), ExitDeviceFailed);
  const std::string error = ReadFile(name + ".err");
  EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), error.size() - 1) << error;
  EXPECT_EQ(ReadFile(name + ".out").find("- request:"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Guest, Refused,
                         ::testing::Values(
                             // A user without the dialout group.
                             RefusedCase{"no-dialout", "dialout"},
                             // Another guest process holds the device locked.
                             RefusedCase{"held", "in use"}),
                         CaseName);

TEST_F(GuestCase, SigtermDuringTheWait) {
  EXPECT_EQ(StatusOf("sigterm"), ExitSignalBase + kSigterm) << ReadFile("sigterm.err");
  const std::string out = ReadFile("sigterm.out");
  EXPECT_NE(out.find("- request:  :01030064000692\r\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("- response:"), std::string::npos) << out;
}

}  // namespace
}  // namespace vm_test

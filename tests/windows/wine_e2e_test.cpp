// What only dt510.exe under Wine has: the forms of DT510_COM1, the ports that cannot be had,
// the Windows platform's own units run on Windows, and the wait for Enter on a console of its
// own. The cases both hosts share are rows of the end-to-end table
// (tests/linux/end_to_end_test.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/seam.h"
#include "expected_reports.h"
#include "meter_case.h"
#include "wine_prefix.h"

namespace wine_test {
namespace {

using linux_test::Exit;

constexpr double kRunTimeoutS = 60;
// Above the sum of explorer_launch's own bounds for its rows.
constexpr double kLaunchTimeoutS = 120;

const std::string kBanner =
    fixtures::kReportHead.substr(0, fixtures::kReportHead.find("- request:"));

class WineRun : public ::testing::Test, public fixtures::MeterCase {
 protected:
  WineRun() : MeterCase(DT510_WINE_COM1) {}

  void SetUp() override { StartWithPorts({{1, DT510_WINE_COM1}}); }

  void TearDown() override {
    meter_.reset();
    EndSession();
  }

  void StartWithPorts(const std::vector<PortLink>& links) {
    std::string error;
    ASSERT_TRUE(StartSession(links, error)) << error;
  }

  std::unique_ptr<ChildProcess> Windows(const std::vector<std::string>& args = {},
                                        const ChildSetup& setup = {}) {
    std::vector<std::string> argv = {DT510_EXE};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string error;
    auto child = StartWine(argv, error, setup);
    EXPECT_TRUE(child) << error;
    return child;
  }
};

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
  StartMeter({"--values", fixtures::kWorkedExampleMeterValues});
  ChildSetup setup;
  setup.environment = {std::string("DT510_COM1=") + GetParam().setting};
  auto reader = Windows({}, setup);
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

// dt510.exe started from Explorer, on a console of its own that closes when it ends: it asks for
// Enter before it ends, and only while its output is on that console (explorer_launch.cpp).
TEST_F(WineRun, OwnConsoleWaitsForEnter) {
  // The prefix's drive Z: is the machine's root.
  std::string exe = std::string("Z:") + DT510_EXE;
  std::replace(exe.begin(), exe.end(), '/', '\\');
  std::string error;
  auto launch = StartWine({DT510_EXPLORER_LAUNCH, exe, "--version"}, error);
  ASSERT_TRUE(launch) << error;
  const Exit end = launch->Wait(kLaunchTimeoutS);
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.status, 0) << launch->Stdout();
  EXPECT_NE(launch->Stdout().find("0 failures"), std::string::npos) << launch->Stdout();
}

}  // namespace
}  // namespace wine_test

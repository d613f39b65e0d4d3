// dt510.exe under wine64, in the prefix of this folder whose COM1 leads to the pty
// tests/windows/com1: every row runs in a Wine session of its own.
#include <gtest/gtest.h>

#include "core/seam.h"
#include "expected_reports.h"
#include "host_under_test.h"
#include "wine_prefix.h"

namespace e2e {

namespace {

constexpr double kRunTimeoutS = 60;

std::unique_ptr<ChildProcess> Start(const std::vector<std::string>& args, const ChildSetup& setup) {
  std::vector<std::string> argv = {DT510_EXE};
  argv.insert(argv.end(), args.begin(), args.end());
  std::string error;
  auto child = wine_test::StartWine(argv, error, setup);
  if (!child) ADD_FAILURE() << error;
  return child;
}

bool Begin(std::string& error) {
  return wine_test::StartSession({{1, DT510_WINE_COM1}}, error);
}

// The next run gets the port at once.
void ExpectPortGivenBack() {
  auto next = Start({}, {});
  if (!next) return;
  const Exit end = next->Wait(kRunTimeoutS);
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.status, ExitOk) << next->Stderr();
  EXPECT_TRUE(next->Stdout().starts_with(fixtures::kReportHead)) << next->Stdout();
}

}  // namespace

std::vector<const Host*> Hosts() {
  static const Host wine_host = {kUnderWine, DT510_WINE_COM1,    Begin, wine_test::EndSession,
                                 Start,      ExpectPortGivenBack};
  return {&wine_host};
}

}  // namespace e2e

// dt510 built for the pty tests/linux/com1, run as it is.
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "core/seam.h"
#include "expected_reports.h"
#include "host_under_test.h"
#include "next_reader.h"
#include "tty_probe.h"

// The next run after a case ends by itself within this.
constexpr double kRunTimeoutS = 30;

namespace e2e {

namespace {

std::unique_ptr<ChildProcess> Start(const std::vector<std::string>& args, const ChildSetup& setup) {
  std::vector<std::string> argv = {DT510_PTY_TEST};
  argv.insert(argv.end(), args.begin(), args.end());
  return std::make_unique<ChildProcess>(argv, setup);
}

bool Begin(std::string&) {
  return true;
}
void End() {}

void ExpectThePortGivenBack() {
  linux_test::ExpectPortGivenBack();
}

}  // namespace

std::vector<const Host*> Hosts() {
  static const Host linux_host = {kOnLinux, DT510_PTY_PATH, Begin,
                                  End,      Start,          ExpectThePortGivenBack};
  return {&linux_host};
}

}  // namespace e2e

namespace linux_test {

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

std::string ExpectPortGivenBack() {
  const std::optional<TtySettings> tty = ReadTty(DT510_PTY_PATH);
  EXPECT_TRUE(tty.has_value() && !tty->exclusive) << "TIOCEXCL left on";
  ChildProcess next(AsOrdinaryUser({DT510_PTY_TEST}));
  const Exit end = next.Wait(kRunTimeoutS);
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.status, ExitOk) << next.Stderr();
  EXPECT_TRUE(next.Stdout().starts_with(fixtures::kReportHead)) << next.Stdout();
  return next.Stdout();
}

}  // namespace linux_test

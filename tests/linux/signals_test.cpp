// The Linux platform's ending signals on their own, with a stand-in for the core's end of the
// program: a signal is taken once, and one that comes while the run is being ended (the
// release passes through the port operations, which look for signals) does not end it again.
#include "platform/linux/signals.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdint>
#include <vector>

#include "core/seam.h"

namespace {

std::vector<uint8_t> ends;  // the status of each call of EndProgram

struct Ended {};

}  // namespace

// The end as the core makes it: release the port, which looks for pending signals, then exit.
// Here a second ending signal arrives during that release, and the end is left by an
// exception instead of an exit.
[[noreturn]] void EndProgram(uint8_t status) {
  ends.push_back(status);
  if (ends.size() == 1) {
    raise(SIGINT);
    linux_host::EndOnPendingStop();
  }
  throw Ended{};
}

namespace {

TEST(PendingSignal, ASecondSignalDuringTheEndLeavesOneEndWithTheFirstStatus) {
  linux_host::InstallSignals();
  linux_host::EndOnPendingStop();
  EXPECT_TRUE(ends.empty()) << "an end without a signal";
  raise(SIGTERM);
  EXPECT_THROW(linux_host::EndOnPendingStop(), Ended);
  EXPECT_EQ(ends, std::vector<uint8_t>{ExitSignalBase + SIGTERM});
  // And never again later.
  raise(SIGHUP);
  linux_host::EndOnPendingStop();
  EXPECT_EQ(ends.size(), 1u);
}

}  // namespace

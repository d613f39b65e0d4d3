// dt510's standard streams as the caller leaves them: a console that takes part of a line at a
// time, and each of the three descriptors closed at start. The report, the error lines and the
// serial line must each end up where they belong.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "child_process.h"
#include "core/seam.h"
#include "expected_reports.h"
#include "meter_case.h"
#include "port_probe.h"
#include "pty_pair.h"

namespace linux_test {
namespace {

constexpr double kStartTimeoutS = 10;
constexpr double kRunTimeoutS = 30;

class StreamsRun : public ::testing::Test, public fixtures::MeterCase {
 protected:
  StreamsRun() : MeterCase(DT510_PTY_PATH) {}
};

// A pty pair whose slave is a raw, non-blocking console.
struct Console {
  fixtures::PtyPair pty;
  int master = pty.Master();
  int slave = pty.OpenSlaveRaw(O_NONBLOCK);
  ~Console() {
    if (slave >= 0) close(slave);
  }

  // Filler bytes into the slave until it would block.
  size_t Fill(size_t most = SIZE_MAX) const {
    size_t count = 0;
    while (count < most && write(slave, "#", 1) == 1) ++count;
    return count;
  }
  // Full, then one byte read off, then up to `most` bytes more once the pty has given room
  // back: the bytes of that room written, 0 when it gave none. `filler` counts every filler
  // byte still in the pty.
  size_t FullThenMore(size_t most, size_t& filler) const {
    filler = Fill();
    char byte = 0;
    pollfd readable = {master, POLLIN, 0};
    if (poll(&readable, 1, 1000) != 1 || read(master, &byte, 1) != 1) return 0;
    --filler;
    for (int tries = 0; tries < 100; ++tries) {
      const size_t more = Fill(most);
      filler += more;
      if (more > 0) return more;
      usleep(10000);
    }
    return 0;
  }
};

// Whether process `pid` sleeps in poll or ppoll, as a console write that waits for room does.
bool WaitsInPoll(pid_t pid) {
  std::ifstream call("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  call >> number;
#ifdef SYS_poll
  if (number == SYS_poll) return true;
#endif
  return number == SYS_ppoll;
}

// A console that takes part of a line: a terminal in non-blocking mode whose buffer is full
// but for a few bytes, and whose reader is slow. The rest of the line must follow the part,
// never the line again from its first byte. A pty gives room back in blocks as its reader
// takes the bytes: one block is measured on a pty of its own, and the console's next block
// filled but for kRoom bytes.
TEST_F(StreamsRun, ConsoleTakingPartOfALineGetsTheReportByteForByte) {
  constexpr size_t kRoom = 10;
  size_t filler = 0;
  size_t block = 0;
  {
    const Console measure;
    ASSERT_GE(measure.slave, 0);
    block = measure.FullThenMore(SIZE_MAX, filler);
  }
  ASSERT_GT(block, kRoom);
  const Console console;
  ASSERT_GE(console.slave, 0);
  ASSERT_EQ(console.FullThenMore(block - kRoom, filler), block - kRoom);
  StartMeter({"--values", fixtures::kWorkedExampleMeterValues});
  ChildSetup setup;
  setup.stdout_fd = console.slave;
  ChildProcess reader({DT510_PTY_TEST}, setup);
  // The run's first line takes the room and waits for more; then the reader takes small
  // pieces with pauses between them, until the run has ended and the console is empty.
  for (int tries = 0; tries < 1000 && !WaitsInPoll(reader.Pid()); ++tries) usleep(1000);
  std::string got;
  for (int idle = 0; idle < 100;) {
    pollfd ready = {console.master, POLLIN, 0};
    char piece[16];
    const ssize_t n = poll(&ready, 1, 10) == 1 ? read(console.master, piece, sizeof piece) : 0;
    if (n > 0) {
      got.append(piece, static_cast<size_t>(n));
      idle = 0;
      usleep(500);
    } else if (!reader.Running()) {
      ++idle;
    }
  }
  const Exit end = reader.Wait(kRunTimeoutS);
  EXPECT_EQ(end.status, ExitOk) << reader.Stderr();
  ASSERT_GE(got.size(), filler);
  EXPECT_EQ(got.substr(0, filler), std::string(filler, '#'));
  EXPECT_EQ(got.substr(filler), fixtures::kWorkedExampleReport);
}

// Each standard descriptor closed when the run starts. The run must not let its own
// descriptors take that number: the tty there would have the error lines written onto the
// serial line (stderr), or stand where the caller's input was (stdin). The console takes the
// banner and then nothing, so the run holds the port open while its descriptors are looked
// at. A closed stdout ends the run at the banner, before the port is opened: the row
// ConsoleFailures.EndBeforeThePortIsOpened/stdout_closed.
enum class Closed { kStdin, kStderr };

class ClosedAtStart : public StreamsRun, public ::testing::WithParamInterface<Closed> {};

TEST_P(ClosedAtStart, EveryStreamEndsUpWhereItBelongs) {
  const bool stdin_closed = GetParam() == Closed::kStdin;
  StartMeter({"--scenario", "silent"});
  ChildSetup setup;
  setup.close_stdin = stdin_closed;
  setup.close_stderr = !stdin_closed;
  setup.stdout_room = fixtures::kReportHead.find("- request:");
  ChildProcess reader({DT510_PTY_TEST}, setup);
  ASSERT_TRUE(HoldsOpenWithin(reader.Pid(), DT510_PTY_PATH, kStartTimeoutS));
  EXPECT_GT(DescriptorOf(reader.Pid(), DT510_PTY_PATH), STDERR_FILENO);
  // Nor any other descriptor of its own (the signal pipe, a thread's pipe).
  const int closed = stdin_closed ? STDIN_FILENO : STDERR_FILENO;
  const std::string target = DescriptorTarget(reader.Pid(), closed);
  EXPECT_TRUE(target.empty() || target == "/dev/null") << "descriptor " << closed << ": " << target;
  reader.ReleaseStdout();
  if (stdin_closed) {
    const Exit end = reader.Wait(kRunTimeoutS);
    EXPECT_EQ(end.status, ExitOk);
    EXPECT_EQ(reader.Stdout(), fixtures::kSilentMeterReport);
    EXPECT_EQ(reader.Stderr(), "");
  } else {
    // The console goes away during the wait: the run's error line has nowhere to go, and
    // must not reach the meter.
    ASSERT_TRUE(reader.WaitForStdoutLines(4, kStartTimeoutS)) << reader.Stdout();
    ASSERT_TRUE(meter_->GotRequest(kStartTimeoutS));
    reader.CloseStdout();
    const Exit end = reader.Wait(kRunTimeoutS);
    EXPECT_TRUE(end.exited) << "killed by signal " << end.signal;
    EXPECT_EQ(end.status, ExitConsoleFailed);
  }
  const std::string log = meter_->Stop();
  EXPECT_EQ(fixtures::CountOf(log, " rx "), 1) << "the meter got more than the request: " << log;
}

INSTANTIATE_TEST_SUITE_P(Descriptors, ClosedAtStart,
                         ::testing::Values(Closed::kStdin, Closed::kStderr),
                         [](const auto& param_info) {
                           return std::string(param_info.param == Closed::kStdin ? "stdin"
                                                                                 : "stderr");
                         });

}  // namespace
}  // namespace linux_test

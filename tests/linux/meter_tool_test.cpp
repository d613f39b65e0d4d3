// dt510-meter's own command line: loopback-only TCP served to a plain client, an existing tty
// served with --device, option errors, and the end after --timeout.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "child_process.h"
#include "expected_reports.h"
#include "meter/meter.h"
#include "program/version.h"

namespace linux_test {
namespace {

// dt510-meter's exit statuses.
constexpr int kMeterOk = 0;
constexpr int kMeterLineFailed = 1;
constexpr int kMeterUsage = 64;  // EX_USAGE

// Safety nets only: a healthy run takes a fraction of these.
constexpr double kStartTimeoutS = 10;
constexpr double kRunTimeoutS = 30;
constexpr int kReplyTimeoutMs = 10000;

const std::string kRequest = ":01030064000692\r\n";

// The port named by a ready line "dt510-meter: ready on HOST:PORT"; 0 when there is none.
int ReadyPort(const std::string& out, const std::string& host) {
  const std::string head = "dt510-meter: ready on " + host + ":";
  if (out.rfind(head, 0) != 0) return 0;
  const size_t end = out.find('\n');
  if (end == std::string::npos) return 0;
  const std::string digits = out.substr(head.size(), end - head.size());
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
  return std::stoi(digits);
}

// A TCP client of the meter: the socket, closed on destruction; -1 when the connection failed.
class Client {
 public:
  Client(const char* host, int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (inet_pton(AF_INET, host, &address.sin_addr) != 1) return;
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ >= 0 && connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~Client() {
    if (fd_ >= 0) close(fd_);
  }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  bool Connected() const { return fd_ >= 0; }

  // Sends `request` and collects what comes back up to the first CR LF, the end of the
  // stream, or the safety timeout.
  std::string Exchange(const std::string& request) {
    if (send(fd_, request.data(), request.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(request.size()))
      return "<send failed>";
    std::string reply;
    while (reply.find("\r\n") == std::string::npos) {
      pollfd fds{fd_, POLLIN, 0};
      if (poll(&fds, 1, kReplyTimeoutMs) <= 0) break;
      char buffer[256];
      const ssize_t got = read(fd_, buffer, sizeof buffer);
      if (got <= 0) break;
      reply.append(buffer, static_cast<size_t>(got));
    }
    return reply;
  }

 private:
  int fd_ = -1;
};

int CountOf(const std::string& text, const std::string& part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

std::vector<std::string> MeterArgv(const std::vector<std::string>& options) {
  std::vector<std::string> argv = {DT510_METER};
  argv.insert(argv.end(), options.begin(), options.end());
  return argv;
}

// The line carries no authentication: anything that is not a loopback address is refused
// with the usage status; loopback addresses are served.
TEST(MeterTcp, ListensOnLoopbackOnly) {
  for (const char* refused :
       {"0.0.0.0", "192.0.2.1", "[::]", "meter.example", "127.0.0.1.example"}) {
    SCOPED_TRACE(refused);
    ChildProcess meter(MeterArgv({"--tcp", std::string(refused) + ":0", "--timeout", "5"}));
    const Exit end = meter.Wait(kRunTimeoutS);
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(end.status, kMeterUsage);
    EXPECT_EQ(meter.Stdout(), "");
    EXPECT_NE(meter.Stderr().find("refusing to listen on"), std::string::npos) << meter.Stderr();
  }
  struct Accepted {
    const char* host;     // as given to --tcp
    const char* connect;  // where a client reaches it
  };
  for (const Accepted& accepted :
       {Accepted{"127.0.0.1", "127.0.0.1"}, Accepted{"127.8.9.10", "127.8.9.10"},
        Accepted{"localhost", "127.0.0.1"}}) {
    SCOPED_TRACE(accepted.host);
    ChildProcess meter(MeterArgv({"--tcp", std::string(accepted.host) + ":0", "--timeout", "60"}));
    ASSERT_TRUE(meter.WaitForStdoutLines(1, kStartTimeoutS)) << meter.Stderr();
    const int port = ReadyPort(meter.Stdout(), accepted.host);
    ASSERT_GT(port, 0) << meter.Stdout();
    {
      Client client(accepted.connect, port);
      ASSERT_TRUE(client.Connected());
      const std::string reply = client.Exchange(kRequest);
      EXPECT_EQ(reply.rfind(":01030C", 0), 0u) << reply;
      EXPECT_EQ(reply.size(), fixtures::kWorkedExampleReply.size() + 2) << reply;
    }
    meter.Signal(SIGTERM);
    const Exit end = meter.Wait(kRunTimeoutS);
    EXPECT_TRUE(end.exited && end.status == kMeterOk) << meter.Stderr();
  }
}

// A plain client gets the meter's reply byte for byte; each connection is served by a meter
// that starts afresh, one after another, and --verbose logs every frame, each byte that is no
// printable character once as \xNN.
TEST(MeterTcp, PlainClientGetsTheReply) {
  struct Case {
    std::vector<std::string> options;
    std::string reply;                // without CR LF
    std::vector<std::string> logged;  // the frames sent, as logged
  };
  const std::string worked = fixtures::kWorkedExampleReply;
  const Case cases[] = {
      {{"--values=" + fixtures::kWorkedExampleMeterValues, "--"}, worked, {worked}},
      {{"--scenario", "exception"}, ":0183027A", {":0183027A"}},
      // A NUL ahead of the reply.
      {{"--scenario", "chatter", "--values=" + fixtures::kWorkedExampleMeterValues},
       std::string(1, '\0') + worked,
       {"\\x00", worked}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    std::vector<std::string> options = {"--tcp", "127.0.0.1:0", "--verbose", "--timeout", "60"};
    options.insert(options.end(), c.options.begin(), c.options.end());
    ChildProcess meter(MeterArgv(options));
    ASSERT_TRUE(meter.WaitForStdoutLines(1, kStartTimeoutS)) << meter.Stderr();
    const int port = ReadyPort(meter.Stdout(), "127.0.0.1");
    ASSERT_GT(port, 0) << meter.Stdout();
    for (int connection = 0; connection < 2; ++connection) {
      Client client("127.0.0.1", port);
      ASSERT_TRUE(client.Connected());
      EXPECT_EQ(client.Exchange(kRequest), c.reply + "\r\n") << "connection " << connection;
    }
    meter.Signal(SIGTERM);
    const Exit end = meter.Wait(kRunTimeoutS);
    EXPECT_TRUE(end.exited && end.status == kMeterOk) << meter.Stderr();
    EXPECT_EQ(CountOf(meter.Stderr(), " rx :01030064000692"), 2) << meter.Stderr();
    for (const std::string& frame : c.logged)
      EXPECT_EQ(CountOf(meter.Stderr(), " tx " + frame + "\n"), 2) << meter.Stderr();
  }
}

// --device serves a tty that exists already: here one side of a pty pair that socat joins to
// the pty dt510 was built for, so the whole reading goes through the device line.
class MeterDevice : public ::testing::Test {
 protected:
  void TearDown() override {
    if (socat_) {
      socat_->Signal(SIGTERM);
      socat_->Wait(kStartTimeoutS);
    }
    unlink(DT510_PTY_PATH);
    unlink(DT510_METER_DEVICE_PATH);
  }

  std::unique_ptr<ChildProcess> socat_;
};

TEST_F(MeterDevice, ServesAnExistingTtyUntilItGoesAway) {
  if (std::string(DT510_SOCAT).empty()) GTEST_SKIP() << "socat is not installed";
  socat_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{DT510_SOCAT, "pty,raw,echo=0,link=" DT510_PTY_PATH,
                               "pty,raw,echo=0,link=" DT510_METER_DEVICE_PATH});
  ASSERT_TRUE(PathAppearsWithin(DT510_PTY_PATH, kStartTimeoutS) &&
              PathAppearsWithin(DT510_METER_DEVICE_PATH, kStartTimeoutS))
      << socat_->Stderr();
  ChildProcess meter(MeterArgv({"--device", DT510_METER_DEVICE_PATH, "--values",
                                fixtures::kWorkedExampleMeterValues, "--timeout", "60"}));
  ASSERT_TRUE(meter.WaitForStdoutLines(1, kStartTimeoutS)) << meter.Stderr();
  EXPECT_EQ(meter.Stdout(), "dt510-meter: ready on " DT510_METER_DEVICE_PATH "\n");

  ChildProcess reader({DT510_PTY_TEST});
  const Exit read = reader.Wait(kRunTimeoutS);
  EXPECT_EQ(read.status, 0) << reader.Stderr();
  EXPECT_EQ(reader.Stdout(), fixtures::kWorkedExampleReport);

  // The far side of the pair closes: the device is gone, and the meter says so.
  socat_->Signal(SIGTERM);
  socat_->Wait(kStartTimeoutS);
  socat_.reset();
  const Exit end = meter.Wait(kRunTimeoutS);
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.status, kMeterLineFailed);
  EXPECT_NE(meter.Stderr().find("went away"), std::string::npos) << meter.Stderr();
}

// Paths that cannot be served end at once with the line-failed status and a reason.
TEST(MeterDeviceRefusal, PathsThatAreNoFreeTty) {
  char regular[] = "/tmp/dt510-meter-test-XXXXXX";
  const int file = mkstemp(regular);
  ASSERT_GE(file, 0);
  close(file);
  // A pty slave another program holds locked, as a serial port in use.
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string slave = ptsname(master);
  const int holder = open(slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);

  struct Case {
    std::string path;
    const char* reason;
  };
  const Case cases[] = {
      {regular, "not a terminal device"},
      {"/dev/null", "not a terminal device"},
      {std::string(regular) + ".missing", "no such device"},
      {slave, "in use"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ChildProcess meter(MeterArgv({"--device", c.path, "--timeout", "5"}));
    const Exit end = meter.Wait(kRunTimeoutS);
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(end.status, kMeterLineFailed);
    EXPECT_EQ(meter.Stdout(), "");
    EXPECT_NE(meter.Stderr().find(c.reason), std::string::npos) << meter.Stderr();
    EXPECT_NE(meter.Stderr().find(c.path), std::string::npos) << meter.Stderr();
  }
  close(holder);
  close(master);
  unlink(regular);
}

// A command line that cannot be served ends with the usage status, one line with the reason
// and a pointer to --help, before any line is opened.
TEST(MeterOptions, BadCommandLinesEndWithUsage) {
  struct Case {
    std::vector<std::string> options;
    const char* reason;  // part of the first stderr line
  };
  const Case cases[] = {
      {{}, "give one of --pty, --device and --tcp"},
      {{"--values", fixtures::kWorkedExampleMeterValues}, "give one of --pty, --device and --tcp"},
      {{"--bogus", "1", "--tcp", "127.0.0.1:0"}, "unknown option '--bogus'"},
      {{"--tcp", "127.0.0.1:0", "--verbose", "--slave"}, "no value after '--slave'"},
      {{"--tcp", "127.0.0.1:0", "--values", "1,2,3,4,5"}, "--values"},
      {{"--tcp", "127.0.0.1:0", "--values", "1,2,3,4,5,65536"}, "--values"},
      {{"--tcp", "127.0.0.1:0", "--scenario", "sleepy"}, "unknown scenario 'sleepy'"},
      {{"--tcp", "127.0.0.1:0", "--slave", "248"}, "--slave"},
      {{"--tcp", "127.0.0.1:0", "--timeout", "0"}, "--timeout"},
      // Its microseconds would overflow the deadline: the meter would end at once.
      {{"--tcp", "127.0.0.1:0", "--timeout", "2e13"}, "--timeout"},
      {{"--tcp=127.0.0.1:0", "--timeout=1e300"}, "--timeout"},
      {{"--tcp=127.0.0.1:0", "--slave=248"}, "--slave"},
      {{"--tcp", "127.0.0.1:0", "--", "--verbose"}, "unexpected argument '--verbose'"},
      {{"--tcp", "127.0.0.1:0", "extra"}, "unexpected argument 'extra'"},
      {{"--tcp", "127.0.0.1"}, "HOST:PORT"},
      {{"--tcp", "127.0.0.1:65536"}, "bad port '65536'"},
      {{"--tcp", "127.0.0.1:0", "--device", "/dev/null"}, "exactly one of"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const auto& option : c.options) line += option + " ";
    SCOPED_TRACE(line);
    ChildProcess meter(MeterArgv(c.options));
    const Exit end = meter.Wait(kRunTimeoutS);
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(end.status, kMeterUsage);
    EXPECT_EQ(meter.Stdout(), "");
    const std::string& error = meter.Stderr();
    const std::string first = error.substr(0, error.find('\n'));
    EXPECT_EQ(first.rfind("dt510-meter: ", 0), 0u) << error;
    EXPECT_NE(first.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(error.substr(first.size()), "\nTry 'dt510-meter --help' for more information.\n");
  }
}

TEST(MeterOptions, HelpAndVersion) {
  ChildProcess help(MeterArgv({"--help"}));
  EXPECT_EQ(help.Wait(kRunTimeoutS).status, kMeterOk);
  EXPECT_EQ(help.Stdout().rfind("usage: dt510-meter ", 0), 0u) << help.Stdout();
  for (const char* option : {"--pty", "--device", "--tcp", "--values", "--scenario", "--slave",
                             "--turnaround", "--timeout", "--verbose", "--help", "--version"})
    EXPECT_NE(help.Stdout().find(std::string(" ") + option + " "), std::string::npos) << option;
  // Every scenario of the meter's own list.
  for (const meter::Scenario scenario : meter::AllScenarios())
    EXPECT_NE(help.Stdout().find(std::string(meter::ScenarioName(scenario))), std::string::npos)
        << meter::ScenarioName(scenario);
  ChildProcess version(MeterArgv({"--version"}));
  EXPECT_EQ(version.Wait(kRunTimeoutS).status, kMeterOk);
  EXPECT_EQ(version.Stdout(), "dt510-meter " DT510_VERSION "\n");
}

// --timeout ends the server on its own, with a client connected and silent or with no client
// at all, and the pty's link goes with it.
TEST(MeterTimeout, EndsTheServerWithStatus0) {
  ChildProcess tcp(MeterArgv({"--tcp", "127.0.0.1:0", "--timeout", "1"}));
  ASSERT_TRUE(tcp.WaitForStdoutLines(1, kStartTimeoutS)) << tcp.Stderr();
  const int port = ReadyPort(tcp.Stdout(), "127.0.0.1");
  ASSERT_GT(port, 0) << tcp.Stdout();
  Client silent("127.0.0.1", port);
  ASSERT_TRUE(silent.Connected());
  ChildProcess pty(MeterArgv({"--pty", DT510_PTY_PATH, "--timeout", "1"}));
  ASSERT_TRUE(pty.WaitForStdoutLines(1, kStartTimeoutS)) << pty.Stderr();

  for (ChildProcess* meter : {&tcp, &pty}) {
    const Exit end = meter->Wait(kRunTimeoutS);
    EXPECT_TRUE(end.exited) << "killed by signal " << end.signal;
    EXPECT_EQ(end.status, kMeterOk) << meter->Stderr();
  }
  EXPECT_EQ(access(DT510_PTY_PATH, F_OK), -1) << "the meter left its link behind";
}

}  // namespace
}  // namespace linux_test

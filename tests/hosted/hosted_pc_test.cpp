// The hosted PC over fake lines: reception, the interrupt service and the wait, as every host
// gets them. The program is this test: its receive handler and its end are defined here, and
// it programs COM1 through the seam as the serial driver would.
//
// The PC lives once per process and ends the process, so each case runs in a child of its
// own (a death test) and reports a broken expectation on stderr with status 3.
#include "platform/hosted/hosted_pc.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/seam.h"
#include "hw/pc_board.h"
#include "pc/pic_reg.h"
#include "pc/serial_reg.h"

namespace {

using hosted_pc::WriteResult;

constexpr uint16_t kCom1 = hw::kPcSerialPorts[0].base;
constexpr uint8_t kCom1Vector = PIC_MASTER_VECTOR_BASE + hw::kPcSerialPorts[0].irq;
constexpr uint8_t kCom1IrqMask = 1u << hw::kPcSerialPorts[0].irq;
constexpr uint8_t kDivisor9600 = 12;
constexpr uint8_t kDivisor115200 = 1;
constexpr uint8_t kFailedCheck = 3;
constexpr int kSigint = 2;
constexpr uint8_t kExitInterrupted = ExitSignalBase + kSigint;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "check failed: %s\n", what.c_str());
  std::fflush(stderr);
  _exit(kFailedCheck);
}

void Check(bool ok, const std::string& what) {
  if (!ok) Fail(what);
}

// What the PC asked of COM1's line and its host, in order: "write N", "drain", "read N",
// "sleep N".
std::vector<std::string> calls;

// The host's stop: a test raises it, from any thread; the host's stop check and its sleep see
// it.
std::mutex stop_lock;
std::condition_variable stop_raised;
bool stop_pending = false;

void RaiseStop() {
  std::lock_guard<std::mutex> guard(stop_lock);
  stop_pending = true;
  stop_raised.notify_all();
}

// A line whose arrivals the test gives: each Read takes all of them, up to its size, or a
// flood without end.
class FakeLine final : public hosted_pc::Line {
 public:
  explicit FakeLine(size_t index) : index_(index) {}

  bool Open(std::string&) override { return true; }
  void Close() override {}
  bool ApplyFormat(const hw::LineFormat& format, std::string& error) override {
    formats_.push_back(format);
    if (refuse_format_) error = "the device does not take the line format";
    return !refuse_format_;
  }
  bool ApplyBreak(bool, std::string&) override { return true; }
  bool ApplyModemLines(bool, bool, std::string&) override { return true; }
  uint8_t ModemControlAtOpen() const override { return 0; }

  WriteResult Write(const uint8_t* bytes, size_t count, std::string& error) override {
    Note("write " + std::to_string(count));
    writes_.emplace_back(bytes, bytes + count);
    return Result(write_result_, error);
  }
  WriteResult Drain(std::string& error) override {
    Note("drain");
    return Result(drain_result_, error);
  }

  ptrdiff_t Read(uint8_t* bytes, size_t size) override {
    const ptrdiff_t got = Take(bytes, size);
    Note("read " + std::to_string(got));
    return got;
  }

  std::string Name() const override { return "fake" + std::to_string(index_); }

  // The far end sends `bytes`; the next Read takes them.
  void Arrive(const std::string& bytes) {
    std::lock_guard<std::mutex> guard(lock_);
    arrivals_ += bytes;
  }
  void Flood() { flood_ = true; }
  void Vanish() { gone_ = true; }
  void FailWritesWith(WriteResult result) { write_result_ = result; }
  void FailDrainsWith(WriteResult result) { drain_result_ = result; }
  void RefuseFormats() { refuse_format_ = true; }
  const std::vector<hw::LineFormat>& Formats() const { return formats_; }
  const std::vector<std::string>& Writes() const { return writes_; }

 private:
  void Note(const std::string& call) const {
    if (index_ == 0) calls.push_back(call);
  }
  // A stop that the device's wait meets is raised meanwhile.
  static WriteResult Result(WriteResult result, std::string& error) {
    if (result == WriteResult::kFailed) error = "cannot send: the device failed it";
    if (result == WriteResult::kStopped) RaiseStop();
    return result;
  }
  ptrdiff_t Take(uint8_t* bytes, size_t size) {
    if (gone_) return -1;
    if (flood_) {
      for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>('0' + flooded_++ % 10);
      return static_cast<ptrdiff_t>(size);
    }
    std::lock_guard<std::mutex> guard(lock_);
    const size_t count = std::min(size, arrivals_.size());
    arrivals_.copy(reinterpret_cast<char*>(bytes), count);
    arrivals_.erase(0, count);
    return static_cast<ptrdiff_t>(count);
  }

  const size_t index_;
  std::mutex lock_;  // the far end may send from a thread of its own
  std::string arrivals_;
  bool flood_ = false;
  bool gone_ = false;
  uint64_t flooded_ = 0;
  WriteResult write_result_ = WriteResult::kDone;
  WriteResult drain_result_ = WriteResult::kDone;
  std::vector<std::string> writes_;
  bool refuse_format_ = false;
  std::vector<hw::LineFormat> formats_;
};

FakeLine lines[] = {FakeLine(0), FakeLine(1), FakeLine(2), FakeLine(3)};

// What the program's receive handler does; by default it takes the byte.
std::function<void()> on_interrupt;

hosted_pc::Line& LineOf(size_t index) {
  return lines[index];
}
void EndOnStop() {
  bool pending = false;
  {
    std::lock_guard<std::mutex> guard(stop_lock);
    std::swap(pending, stop_pending);
  }
  if (pending) EndProgram(kExitInterrupted);
}
// The host's sleep: `ms` of the wall clock, or until a stop.
void SleepFor(uint16_t ms) {
  calls.push_back("sleep " + std::to_string(ms));
  std::unique_lock<std::mutex> guard(stop_lock);
  stop_raised.wait_for(guard, std::chrono::milliseconds(ms), [] { return stop_pending; });
}
// The PC's side of the host; the program's side (the command line, the console) is not used.
class FakeHost final : public hosted_pc::Host {
 public:
  const hosted_pc::HostTexts& Texts() const override { return texts_; }
  bool WireCom1(std::string&) override { return true; }
  std::string Com1Device() const override { return ""; }
  std::string BuiltCom1Device() const override { return ""; }
  bool Com1FromEnvironment() const override { return false; }
  hosted_pc::ConsoleResult WriteStdout(std::string_view, std::string&) override {
    return hosted_pc::ConsoleResult::kWritten;
  }
  std::string_view TextLineEnd() const override { return "\n"; }
  void InstallStops() override {}
  hosted_pc::Line& LineAt(size_t index) override { return LineOf(index); }
  void EndOnPendingStop() override { EndOnStop(); }
  void Sleep(uint16_t ms) override { SleepFor(ms); }
  void BeforeExit(uint8_t) override { std::fflush(stdout); }

 private:
  hosted_pc::HostTexts texts_ = {"", "", "", ""};
};
FakeHost fake_host;

// The bytes the handler took, in order, and the interrupts it ran.
std::string taken;
int interrupts = 0;

void TakeByte() {
  const uint8_t status = PortIn(kCom1 + UART_LSR);
  Check((status & UART_LSR_OE) == 0, "the receiver overran");
  if ((status & UART_LSR_DR) != 0) taken += static_cast<char>(PortIn(kCom1 + UART_RX));
}

// The calls that start with `kind`.
int Count(const std::string& kind) {
  int count = 0;
  for (const std::string& call : calls) count += call.starts_with(kind) ? 1 : 0;
  return count;
}

// COM1 at `divisor`, 8N1, with its receive interrupt on IRQ 4, as the serial driver sets it
// up. A case that does not end in time fails.
void OpenCom1(uint8_t divisor = kDivisor9600) {
  std::thread([] {
    std::this_thread::sleep_for(std::chrono::seconds(20));
    Fail("the case did not end");
  }).detach();
  hosted_pc::PcStartup(fake_host);
  on_interrupt = TakeByte;
  SetIntVector(kCom1Vector, ReceiveHandlerVector());
  DisableInterrupts();
  // The character format first, then the divisor, as the serial driver does.
  PortOut(kCom1 + UART_LCR, UART_LCR_WLEN8);
  PortOut(kCom1 + UART_LCR, UART_LCR_WLEN8 | UART_LCR_DLAB);
  PortOut(kCom1 + UART_DLL, divisor);
  PortOut(kCom1 + UART_DLM, 0);
  PortOut(kCom1 + UART_LCR, UART_LCR_WLEN8);
  PortOut(kCom1 + UART_MCR, UART_MCR_DTR | UART_MCR_RTS | UART_MCR_OUT2);
  PortOut(kCom1 + UART_IER, UART_IER_RDI);
  PortOut(PIC_MASTER_IMR, static_cast<uint8_t>(PortIn(PIC_MASTER_IMR) & ~kCom1IrqMask));
  EnableInterrupts();
}

void Send(const std::string& bytes) {
  for (const char c : bytes) {
    while ((PortIn(kCom1 + UART_LSR) & UART_LSR_THRE) == 0) {
    }
    PortOut(kCom1 + UART_TX, static_cast<uint8_t>(c));
  }
}

class HostedPc : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(HostedPc, OneBytePerInterruptTheNextOnlyAfterRbrWasRead) {
  EXPECT_EXIT(
      {
        OpenCom1();
        // The first interrupt leaves its byte in RBR: nothing may follow it until the main
        // flow reads it.
        on_interrupt = [] {
          if (++interrupts > 1) TakeByte();
        };
        lines[0].Arrive("ABCD");
        Delay(1);
        Check(interrupts == 1, "interrupts before RBR was read: " + std::to_string(interrupts));
        Check((PortIn(kCom1 + UART_LSR) & UART_LSR_OE) == 0, "the receiver overran");
        const char first = static_cast<char>(PortIn(kCom1 + UART_RX));
        Check(first == 'A' && taken == "BCD", "order: " + std::string(1, first) + taken);
        Check(interrupts == 4, "interrupts: " + std::to_string(interrupts));
        EndProcess(0);
      },
      ::testing::ExitedWithCode(0), "^$");
}

// Bytes that came before the set-up read RBR: each of its reads discards one, as a UART's
// would, and the rest reach the handler once interrupts are on.
TEST_F(HostedPc, TheSetUpsReadsDiscardWhatArrivedBeforeThem) {
  EXPECT_EXIT(
      {
        OpenCom1();
        DisableInterrupts();
        lines[0].Arrive("XYZ!");
        const char first = static_cast<char>(PortIn(kCom1 + UART_RX));
        const char second = static_cast<char>(PortIn(kCom1 + UART_RX));
        Check(first == 'X' && second == 'Y', "discarded: " + std::string{first, second});
        Check(taken.empty(), "the handler ran with interrupts off: " + taken);
        EnableInterrupts();
        Check(taken == "Z!", "taken: " + taken);
        EndProcess(0);
      },
      ::testing::ExitedWithCode(0), "^$");
}

// A read that finds nothing is not the line gone; a line that is gone is not read again, and
// the run goes on with what had arrived.
TEST_F(HostedPc, AnEmptyLineIsNotALineGone) {
  EXPECT_EXIT(
      {
        OpenCom1();
        (void)PortIn(kCom1 + UART_IIR);
        lines[0].Arrive(":0103");
        Delay(1);
        lines[0].Arrive("0C04D2\r\n");
        Delay(1);
        Check(taken == ":01030C04D2\r\n", "taken: " + taken);
        lines[0].Vanish();
        Delay(1);
        Delay(1);
        Check(Count("read -1") == 1, "reads of a line gone: " + std::to_string(Count("read -1")));
        EndProcess(0);
      },
      ::testing::ExitedWithCode(0), "^$");
}

// A far end that never stops: the wait ends at its deadline with one read of what the line
// holds then, a buffer's worth, and the end of the run is not held up by it either.
TEST_F(HostedPc, TheDeadlineBoundsTheTake) {
  EXPECT_EXIT(
      {
        OpenCom1();
        lines[0].Flood();
        Delay(20);
        Check(Count("read") == 1, "reads: " + std::to_string(Count("read")));
        Check(taken.size() == hosted_pc::kLineBufferBytes,
              "taken: " + std::to_string(taken.size()));
        EndProcess(0);
      },
      ::testing::ExitedWithCode(0), "^$");
}

struct GatheringCase {
  const char* name;
  uint8_t divisor;
  uint16_t wait_ms;
  int sleeps;  // the wait's passes, each ending in one read
};

class Gathering : public HostedPc, public ::testing::WithParamInterface<GatheringCase> {};

// The host's buffer holds 4 KB: a wait whose bytes fit is read once, at its deadline; at
// 115200 bit/s 500 ms bring 5.6 KB, so the wait reads whenever 2 KB may have come (178 ms).
TEST_P(Gathering, ReadsAsOftenAsTheBufferNeeds) {
  EXPECT_EXIT(
      {
        OpenCom1(GetParam().divisor);
        calls.clear();
        Delay(GetParam().wait_ms);
        Check(Count("sleep") == GetParam().sleeps && Count("read") == GetParam().sleeps,
              "sleeps " + std::to_string(Count("sleep")) + ", reads " +
                  std::to_string(Count("read")));
        EndProcess(0);
      },
      ::testing::ExitedWithCode(0), "^$");
}

INSTANTIATE_TEST_SUITE_P(Rates, Gathering,
                         ::testing::Values(GatheringCase{"Wait9600", kDivisor9600, 500, 1},
                                           GatheringCase{"Wait115200", kDivisor115200, 500, 3},
                                           GatheringCase{"Short115200", kDivisor115200, 100, 1}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// A stop of the host ends a wait at once, with the stop's status and no line.
TEST_F(HostedPc, AStopEndsTheWait) {
  EXPECT_EXIT(
      {
        OpenCom1();
        std::thread([] {
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
          RaiseStop();
        }).detach();
        Delay(15000);
        Fail("the wait went on");
      },
      ::testing::ExitedWithCode(kExitInterrupted), "^$");
}

struct TransmitCase {
  const char* name;
  size_t length;
  std::vector<size_t> writes;
};

class Transmitter : public HostedPc, public ::testing::WithParamInterface<TransmitCase> {};

// The transmitter holds what it sends, as a 16-byte FIFO: the line gets each full FIFO in one
// write and the rest at the wait, which drains the line before its sleep.
TEST_P(Transmitter, HandsItsBytesOverAFifoAtATime) {
  EXPECT_EXIT(
      {
        OpenCom1();
        calls.clear();
        std::string request;
        for (size_t i = 0; i < GetParam().length; ++i) request += static_cast<char>('a' + i % 26);
        Send(request);
        Delay(1);
        std::vector<std::string> expected;
        size_t from = 0;
        for (const size_t size : GetParam().writes) {
          Check(from + size <= request.size(), "the case's sizes are too many");
          expected.push_back("write " + std::to_string(size));
          from += size;
        }
        expected.insert(expected.end(), {"drain", "sleep 1", "read 0"});
        std::string seen;
        for (const std::string& call : calls) seen += call + "; ";
        Check(calls == expected, "calls: " + seen);
        std::string written;
        for (const std::string& write : lines[0].Writes()) written += write;
        Check(written == request, "written: " + written);
        EndProcess(0);
      },
      ::testing::ExitedWithCode(0), "^$");
}

INSTANTIATE_TEST_SUITE_P(Lengths, Transmitter,
                         ::testing::Values(TransmitCase{"Fifteen", 15, {15}},
                                           TransmitCase{"Sixteen", 16, {16}},
                                           TransmitCase{"Seventeen", 17, {16, 1}},
                                           TransmitCase{"ThirtyThree", 33, {16, 16, 1}}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The set-up changes the format register by register; the line takes the one it ends with.
TEST_F(HostedPc, TheLineTakesTheFormatOnceTheSetUpIsOver) {
  EXPECT_EXIT(
      {
        OpenCom1();
        const std::vector<hw::LineFormat>& formats = lines[0].Formats();
        Check(formats.size() == 1, "formats given: " + std::to_string(formats.size()));
        Check(formats[0].divisor == kDivisor9600 && formats[0].data_bits == 8 &&
                  formats[0].parity == hw::Parity::kNone,
              "not 9600 bit/s 8N1");
        EndProcess(0);
      },
      ::testing::ExitedWithCode(0), "^$");
}

// A format the line refuses ends the run at the set-up, before anything is sent.
TEST_F(HostedPc, AFormatTheLineRefusesEndsTheRunAtTheSetUp) {
  EXPECT_EXIT(
      {
        lines[0].RefuseFormats();
        OpenCom1();
        Fail("the set-up went on");
      },
      ::testing::ExitedWithCode(ExitDeviceFailed),
      "^dt510: COM1 \\(fake0\\): the device does not take the line format\n$");
}

struct SendFailureCase {
  const char* name;
  bool in_drain;  // the write went; the drain fails
  WriteResult result;
  int status;
  const char* line;  // what stderr says
};

class SendFailure : public HostedPc, public ::testing::WithParamInterface<SendFailureCase> {};

// A byte the device does not take, or does not send, ends the run with status 2 and one line
// that says why; a stop that came meanwhile ends it with the stop's status, and no line.
TEST_P(SendFailure, EndsTheRunWithItsStatusAndLine) {
  EXPECT_EXIT(
      {
        OpenCom1();
        if (GetParam().in_drain)
          lines[0].FailDrainsWith(GetParam().result);
        else
          lines[0].FailWritesWith(GetParam().result);
        PortOut(kCom1 + UART_TX, ':');
        Delay(1);
        Fail("the run went on");
      },
      ::testing::ExitedWithCode(GetParam().status), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Results, SendFailure,
    ::testing::Values(
        SendFailureCase{"WriteTimedOut", false, WriteResult::kTimedOut, ExitDeviceFailed,
                        "^dt510: COM1 \\(fake0\\): cannot send: the device took no byte in 2 s "
                        "\\(its output is held\\)\n$"},
        SendFailureCase{"WriteFailed", false, WriteResult::kFailed, ExitDeviceFailed,
                        "^dt510: COM1 \\(fake0\\): cannot send: the device failed it\n$"},
        SendFailureCase{"WriteStopped", false, WriteResult::kStopped, kExitInterrupted, "^$"},
        SendFailureCase{"DrainTimedOut", true, WriteResult::kTimedOut, ExitDeviceFailed,
                        "^dt510: COM1 \\(fake0\\): cannot send: the device did not send what it "
                        "took in 2 s \\(its output is held\\)\n$"},
        SendFailureCase{"DrainFailed", true, WriteResult::kFailed, ExitDeviceFailed,
                        "^dt510: COM1 \\(fake0\\): cannot send: the device failed it\n$"},
        SendFailureCase{"DrainStopped", true, WriteResult::kStopped, kExitInterrupted, "^$"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace

// The program's side of the seam.
void ComReceiveHandler() {
  on_interrupt();
  PortOut(PIC_MASTER_CMD, PIC_EOI);
}
void EndProgram(uint8_t status) {
  EndProcess(status);
}

// The hosted PC over fake lines: the reception loop, the interrupt service and the wait, as
// every host gets them. The program is this test: its receive handler and its end are
// defined here, and it programs COM1 through the seam as the serial driver would.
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
#include <deque>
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
constexpr uint8_t kFailedCheck = 3;
// Long enough for a reception thread to go wrong if it could; only an order of events rests
// on it.
constexpr auto kSettle = std::chrono::milliseconds(200);

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "check failed: %s\n", what.c_str());
  std::fflush(stderr);
  _exit(kFailedCheck);
}

void Check(bool ok, const std::string& what) {
  if (!ok) Fail(what);
}

// A line whose arrivals the test gives: each Read takes the next chunk, or a flood without end.
class FakeLine final : public hosted_pc::Line {
 public:
  explicit FakeLine(int index) : index_(index) {}

  bool Open(std::string&) override { return true; }
  void Close() override {}
  bool ApplyFormat(const hw::LineFormat& format, std::string& error) override {
    std::lock_guard<std::mutex> guard(lock_);
    formats_.push_back(format);
    if (refuse_format_) error = "the device does not take the line format";
    return !refuse_format_;
  }
  bool ApplyBreak(bool, std::string&) override { return true; }
  bool ApplyModemLines(bool, bool, std::string&) override { return true; }
  uint8_t ModemControlAtOpen() const override { return 0; }

  WriteResult Write(const uint8_t* bytes, size_t count, std::string& error) override {
    std::lock_guard<std::mutex> guard(lock_);
    writes_.emplace_back(bytes, bytes + count);
    if (write_result_ == WriteResult::kFailed) error = "cannot send: the device failed it";
    return write_result_;
  }

  ptrdiff_t Read(uint8_t* bytes, size_t size, int timeout_ms) override {
    std::unique_lock<std::mutex> guard(lock_);
    if (timeout_ms == 0) ++reads_without_waiting_;
    // A flood that starts while a read waits ends the wait too.
    const auto ready = [this] { return flood_ || !arrivals_.empty() || woken_; };
    // Without a limit the wait looks again every 10 ms as well.
    if (timeout_ms == hosted_pc::kNoTimeout)
      while (!arrived_.wait_for(guard, std::chrono::milliseconds(10), ready)) {
      }
    else
      arrived_.wait_for(guard, std::chrono::milliseconds(timeout_ms), ready);
    if (flood_) {
      for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>('0' + flooded_++ % 10);
      return static_cast<ptrdiff_t>(size);
    }
    if (arrivals_.empty()) {
      woken_ = false;
      return 0;
    }
    std::string& next = arrivals_.front();
    const size_t count = std::min(size, next.size());
    next.copy(reinterpret_cast<char*>(bytes), count);
    next.erase(0, count);
    if (next.empty()) arrivals_.pop_front();
    return static_cast<ptrdiff_t>(count);
  }

  void Wake() override {
    std::lock_guard<std::mutex> guard(lock_);
    woken_ = true;
    arrived_.notify_all();
  }

  std::string Name() const override { return "fake" + std::to_string(index_); }

  // The far end sends `bytes`; the next Read takes them in one.
  void Arrive(const std::string& bytes) {
    std::lock_guard<std::mutex> guard(lock_);
    arrivals_.push_back(bytes);
    arrived_.notify_all();
  }
  void Flood() {
    std::lock_guard<std::mutex> guard(lock_);
    flood_ = true;
    arrived_.notify_all();
  }
  // The reads that take only what is there: a wait's passes and its take at the deadline.
  int ReadsWithoutWaiting() {
    std::lock_guard<std::mutex> guard(lock_);
    return reads_without_waiting_;
  }
  void FailWritesWith(WriteResult result) {
    std::lock_guard<std::mutex> guard(lock_);
    write_result_ = result;
  }
  void RefuseFormats() {
    std::lock_guard<std::mutex> guard(lock_);
    refuse_format_ = true;
  }
  std::vector<hw::LineFormat> Formats() {
    std::lock_guard<std::mutex> guard(lock_);
    return formats_;
  }
  std::vector<std::string> Writes() {
    std::lock_guard<std::mutex> guard(lock_);
    return writes_;
  }

 private:
  const int index_;
  std::mutex lock_;
  std::condition_variable arrived_;
  std::deque<std::string> arrivals_;
  bool woken_ = false;
  bool flood_ = false;
  uint64_t flooded_ = 0;
  int reads_without_waiting_ = 0;
  WriteResult write_result_ = WriteResult::kDone;
  std::vector<std::string> writes_;
  bool refuse_format_ = false;
  std::vector<hw::LineFormat> formats_;
};

FakeLine lines[] = {FakeLine(0), FakeLine(1), FakeLine(2), FakeLine(3)};

// What the program's receive handler does; by default it takes the byte.
std::function<void()> on_interrupt;

hosted_pc::Line& LineOf(int index) {
  return lines[index];
}
void NoStop() {}
// COM1's reads without waiting when the latest wait began.
std::atomic<int> reads_at_wait{0};

void SleepFor(uint16_t ms) {
  reads_at_wait = lines[0].ReadsWithoutWaiting();
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
void StartThread(const std::function<void()>& start) {
  start();
}
[[noreturn]] void ExitWith(uint8_t status) {
  std::fflush(stdout);
  _exit(status);
}
constexpr hosted_pc::Host kFakeHost = {LineOf, NoStop, SleepFor, StartThread, ExitWith};

// The bytes the handler took, in order, and the interrupts it ran.
std::mutex taken_lock;
std::string taken;
std::atomic<int> interrupts{0};

void TakeByte() {
  const uint8_t status = PortIn(kCom1 + UART_LSR);
  Check((status & UART_LSR_OE) == 0, "the receiver overran");
  if ((status & UART_LSR_DR) != 0) {
    std::lock_guard<std::mutex> guard(taken_lock);
    taken += static_cast<char>(PortIn(kCom1 + UART_RX));
  }
}

std::string Taken() {
  std::lock_guard<std::mutex> guard(taken_lock);
  return taken;
}

// Waits, by the wall clock and with a wide margin, until `done`.
bool Within(std::chrono::seconds limit, const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// COM1 at 9600 bit/s 8N1 with its receive interrupt on IRQ 4, as the serial driver sets it
// up.
// A case that does not end in time fails.
void OpenCom1() {
  std::thread([] {
    std::this_thread::sleep_for(std::chrono::seconds(20));
    Fail("the case did not end");
  }).detach();
  hosted_pc::MachineStartup(kFakeHost);
  on_interrupt = TakeByte;
  SetIntVector(kCom1Vector, ReceiveHandlerVector());
  // The character format first, then the divisor, as the serial driver does.
  PortOut(kCom1 + UART_LCR, UART_LCR_WLEN8);
  PortOut(kCom1 + UART_LCR, UART_LCR_WLEN8 | UART_LCR_DLAB);
  PortOut(kCom1 + UART_DLL, kDivisor9600);
  PortOut(kCom1 + UART_DLM, 0);
  PortOut(kCom1 + UART_LCR, UART_LCR_WLEN8);
  PortOut(kCom1 + UART_MCR, UART_MCR_DTR | UART_MCR_RTS | UART_MCR_OUT2);
  PortOut(kCom1 + UART_IER, UART_IER_RDI);
  PortOut(PIC_MASTER_IMR, static_cast<uint8_t>(PortIn(PIC_MASTER_IMR) & ~kCom1IrqMask));
  EnableInterrupts();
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
          ++interrupts;
          if (interrupts > 1) TakeByte();
        };
        lines[0].Arrive("ABCD");
        Check(Within(std::chrono::seconds(10), [] { return interrupts == 1; }), "no interrupt");
        std::this_thread::sleep_for(kSettle);
        Check(interrupts == 1, "a byte went into RBR before RBR was read");
        Check((PortIn(kCom1 + UART_LSR) & UART_LSR_OE) == 0, "the receiver overran");
        const char first = static_cast<char>(PortIn(kCom1 + UART_RX));
        Check(Within(std::chrono::seconds(10), [] { return Taken().size() == 3; }),
              "the rest did not come, one per interrupt: " + Taken());
        Check(first == 'A' && Taken() == "BCD", "order: " + std::string(1, first) + Taken());
        Check(interrupts == 4, "interrupts: " + std::to_string(interrupts.load()));
        EndProcess(0);
      },
      ::testing::ExitedWithCode(0), "^$");
}

// A reply with a pause in the middle: a read that finds nothing is not the line gone. The
// wait's gathering takes what arrived every 250 ms; the pause spans the pass at 500 ms.
TEST_F(HostedPc, AReplyWithAPauseInTheMiddleArrivesWhole) {
  EXPECT_EXIT(
      {
        OpenCom1();
        std::thread far_end([] {
          std::this_thread::sleep_for(std::chrono::milliseconds(200));
          lines[0].Arrive(":0103");
          std::this_thread::sleep_for(std::chrono::milliseconds(350));
          lines[0].Arrive("0C04D2\r\n");
        });
        Delay(1000);
        far_end.join();
        Check(Taken() == ":01030C04D2\r\n", "taken: " + Taken());
        EndProcess(0);
      },
      ::testing::ExitedWithCode(0), "^$");
}

// A far end that never stops: the wait ends at its deadline with one read of what the line
// holds, and the end of the run is not held up by it either.
TEST_F(HostedPc, TheDeadlineBoundsTheTake) {
  EXPECT_EXIT(
      {
        OpenCom1();
        lines[0].Flood();
        Check(Within(std::chrono::seconds(10), [] { return !Taken().empty(); }),
              "the flood did not arrive");
        Delay(20);
        // The take at its deadline, and at most one gathering pass should a loaded machine
        // stretch the 20 ms to a pass's 250. Once the wait is over the reception thread
        // reads again, waiting, as it may before this line counts.
        const int reads = lines[0].ReadsWithoutWaiting() - reads_at_wait;
        Check(reads <= 2, "reads during the wait: " + std::to_string(reads));
        EndProcess(0);
      },
      ::testing::ExitedWithCode(0), "^$");
}

// The main flow does not run while the handler does, as on one CPU.
TEST_F(HostedPc, AMainFlowPortInWaitsForTheHandler) {
  EXPECT_EXIT(
      {
        OpenCom1();
        static std::mutex gate;
        static std::condition_variable opened;
        static bool release = false;
        static std::atomic<int> order{0};
        static std::atomic<int> handler_done{0};
        static std::atomic<int> port_in_done{0};
        on_interrupt = [] {
          ++interrupts;
          std::unique_lock<std::mutex> guard(gate);
          opened.wait(guard, [] { return release; });
          TakeByte();
          handler_done = ++order;
        };
        lines[0].Arrive("X");
        Check(Within(std::chrono::seconds(10), [] { return interrupts == 1; }), "no interrupt");
        std::thread main_flow([] {
          (void)PortIn(kCom1 + UART_SCR);
          port_in_done = ++order;
        });
        std::this_thread::sleep_for(kSettle);
        Check(port_in_done == 0, "PortIn returned while the handler ran");
        {
          std::lock_guard<std::mutex> guard(gate);
          release = true;
          opened.notify_all();
        }
        main_flow.join();
        Check(handler_done == 1 && port_in_done == 2, "the handler did not end first");
        EndProcess(0);
      },
      ::testing::ExitedWithCode(0), "^$");
}

// The transmitter holds what it sends, as a 16-byte FIFO, and the line gets it in one write.
TEST_F(HostedPc, TheTransmitterHandsItsBytesOverInOneWrite) {
  EXPECT_EXIT(
      {
        OpenCom1();
        const std::string request = ":010300640006\r\n";
        for (const char c : request) {
          while ((PortIn(kCom1 + UART_LSR) & UART_LSR_THRE) == 0) {
          }
          PortOut(kCom1 + UART_TX, static_cast<uint8_t>(c));
        }
        Delay(1);
        const std::vector<std::string> writes = lines[0].Writes();
        Check(writes.size() == 1 && writes[0] == request,
              "writes: " + std::to_string(writes.size()));
        EndProcess(0);
      },
      ::testing::ExitedWithCode(0), "^$");
}

// The set-up changes the format register by register; the line takes the one it ends with.
TEST_F(HostedPc, TheLineTakesTheFormatOnceTheSetUpIsOver) {
  EXPECT_EXIT(
      {
        OpenCom1();
        const std::vector<hw::LineFormat> formats = lines[0].Formats();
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

struct WriteFailureCase {
  const char* name;
  WriteResult result;
  const char* line;  // what stderr says
};

class WriteFailure : public HostedPc, public ::testing::WithParamInterface<WriteFailureCase> {};

// A byte the device does not take ends the run with status 2 and one line that says why.
TEST_P(WriteFailure, EndsTheRunWithTwoAndOneLine) {
  EXPECT_EXIT(
      {
        OpenCom1();
        lines[0].FailWritesWith(GetParam().result);
        PortOut(kCom1 + UART_TX, ':');
        Delay(1);
        Fail("the run went on");
      },
      ::testing::ExitedWithCode(ExitDeviceFailed), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Results, WriteFailure,
    ::testing::Values(WriteFailureCase{"TimedOut", WriteResult::kTimedOut,
                                       "^dt510: COM1 \\(fake0\\): cannot send: the device took no "
                                       "byte in 2 s \\(its output is held\\)\n$"},
                      WriteFailureCase{
                          "Failed", WriteResult::kFailed,
                          "^dt510: COM1 \\(fake0\\): cannot send: the device failed it\n$"}),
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
bool ConsoleWrite(const char*, uint16_t) {
  return true;
}

// Floods COM1's receive ring through a pty: a writer thread feeds a known byte sequence into
// the pty's far end, and the main flow lets the platform take what arrived (a short wait, which
// reads the line at its deadline and runs the receive interrupt for each byte) and then takes
// the bytes out of the ring with ComReadByte. Every byte must come out once, in order. The
// writer keeps at most half a ring ahead of the reader, so the ring itself can never overrun
// and a lost byte is a fault, not a race.
//
// Usage: ring_flood_test [bytes]   (default 1000000); prints "flood bytes N mismatches M".
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "core/comport/comport.h"
#include "core/comport/comport_internal.h"
#include "core/seam.h"
#include "platform/hosted/hosted_pc.h"
#include "platform/linux/host.h"

namespace {

constexpr uint8_t kLineControl7E1 = 0x1A;
constexpr uint16_t kCom1 = 0;
constexpr uint16_t kDivisor9600 = 12;
constexpr uint64_t kMaxAhead = 4096;  // half the ring
constexpr size_t kChunk = 512;
constexpr auto kStall = std::chrono::seconds(20);
constexpr uint16_t kGatherMs = 1;

// 7-bit characters, as a 7E1 line carries them, from a fixed linear congruential sequence.
class Pattern {
 public:
  uint8_t Next() {
    state_ = state_ * 1103515245u + 12345u;
    return static_cast<uint8_t>((state_ >> 16) & 0x7F);
  }

 private:
  uint32_t state_ = 1;
};

// The pty's far end, with its slave reachable under `path`.
int OpenPtyAt(const char* path) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return -1;
  const char* slave = ptsname(master);
  if (slave == nullptr) return -1;
  unlink(path);
  if (symlink(slave, path) != 0) return -1;
  return master;
}

}  // namespace

int main(int argc, char** argv) {
  const uint64_t total = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
  const int master = OpenPtyAt(DT510_PTY_PATH);
  if (master < 0) {
    std::perror("pty");
    return 2;
  }

  hosted_pc::PcStartup(linux_host::TheHost());
  ProgramStartup();
  ComOpen(kLineControl7E1, kCom1, kDivisor9600);

  std::atomic<uint64_t> consumed{0};
  std::atomic<bool> give_up{false};
  std::thread writer([&] {
    Pattern pattern;
    std::vector<uint8_t> chunk(kChunk);
    uint64_t sent = 0;
    while (sent < total && !give_up.load()) {
      if (sent + kChunk - consumed.load() > kMaxAhead) {
        std::this_thread::yield();
        continue;
      }
      const size_t n = static_cast<size_t>(std::min<uint64_t>(kChunk, total - sent));
      for (size_t i = 0; i < n; ++i) chunk[i] = pattern.Next();
      size_t done = 0;
      while (done < n) {
        const ssize_t w = write(master, chunk.data() + done, n - done);
        if (w <= 0) return;
        done += static_cast<size_t>(w);
      }
      sent += n;
    }
  });

  Pattern expected;
  uint64_t received = 0;
  uint64_t mismatches = 0;
  auto last_progress = std::chrono::steady_clock::now();
  while (received < total) {
    const uint8_t byte = ComReadByte();
    if (RxGotByte == 0) {
      if (std::chrono::steady_clock::now() - last_progress > kStall) break;
      Delay(kGatherMs);
      continue;
    }
    if (byte != expected.Next()) ++mismatches;
    consumed.store(++received);
    last_progress = std::chrono::steady_clock::now();
  }
  give_up.store(true);
  writer.join();
  ComClose();

  const uint64_t lost = total - received;
  std::printf("flood bytes %llu mismatches %llu lost %llu\n",
              static_cast<unsigned long long>(received),
              static_cast<unsigned long long>(mismatches), static_cast<unsigned long long>(lost));
  std::fflush(stdout);
  unlink(DT510_PTY_PATH);
  close(master);
  EndProgram(mismatches == 0 && lost == 0 ? 0 : 1);
}

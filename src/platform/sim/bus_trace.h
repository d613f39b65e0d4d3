// A record of I/O port accesses, with the register each one reached, and of the CPU's steps
// that a driver orders them with: the interrupt flag, and the vector services.
#pragma once

#include <cstdint>
#include <vector>

namespace sim {

struct Access {
  bool write;
  uint16_t port;    // 0 for a step of the CPU
  uint8_t value;    // the byte; for a vector service, the vector's number
  const char* reg;  // "RBR", "THR", "DLL", "DLM", "IER", ..., "PIC_CMD", "PIC_IMR", or ""; a
                    // step of the CPU: kTraceCli, kTraceSti, kTraceGetVector, kTraceSetVector
  uint64_t t_us;
  uint32_t handler = 0;  // the far address that a vector service got or set

  // Compares what a driver did, not when.
  bool operator==(const Access& other) const;
};

// The CPU's steps: interrupts disabled and enabled (written), a vector got (read) and set
// (written).
inline constexpr char kTraceCli[] = "CLI";
inline constexpr char kTraceSti[] = "STI";
inline constexpr char kTraceGetVector[] = "GET_VECTOR";
inline constexpr char kTraceSetVector[] = "SET_VECTOR";

// The register at a UART offset, as DLAB and the direction select it.
const char* UartRegisterName(uint8_t offset, bool dlab, bool write);

struct BusTrace {
  bool enabled = false;
  std::vector<Access> accesses;

  // A step of the CPU at `t_us`, when tracing.
  void CpuStep(bool write, const char* step, uint8_t vector, uint32_t handler, uint64_t t_us) {
    if (enabled) accesses.push_back({write, 0, vector, step, t_us, handler});
  }
};

}  // namespace sim

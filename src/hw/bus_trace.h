// A record of I/O port accesses, with the register each one reached.
#pragma once

#include <cstdint>
#include <vector>

namespace hw {

struct Access {
  bool write;
  uint16_t port;
  uint8_t value;
  const char* reg;  // "RBR", "THR", "DLL", "DLM", "IER", ..., "PIC_CMD", "PIC_IMR", or ""
  uint64_t t_us;

  // Compares what a driver did, not when.
  bool operator==(const Access& other) const;
};

// The register at a UART offset, as DLAB and the direction select it.
const char* UartRegisterName(uint8_t offset, bool dlab, bool write);

struct BusTrace {
  bool enabled = false;
  std::vector<Access> accesses;
};

}  // namespace hw

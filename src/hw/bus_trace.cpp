/*
 * Compares recorded port accesses and names the UART register that an access reached.
 */
#include "hw/bus_trace.h"

#include <cstring>

#include "comport/uart_registers.h"

namespace hw {

bool Access::operator==(const Access& other) const {
  return write == other.write && port == other.port && value == other.value &&
         std::strcmp(reg, other.reg) == 0;
}

const char* UartRegisterName(uint8_t offset, bool dlab, bool write) {
  switch (offset & 7u) {
    case UartRbr:
      // DLAB is tested first because the divisor latch takes this offset for reads and writes
      // alike.
      return dlab ? "DLL" : write ? "THR" : "RBR";
    case UartIer:
      return dlab ? "DLM" : "IER";
    case UartIir:
      return "IIR";
    case UartLcr:
      return "LCR";
    case UartMcr:
      return "MCR";
    case UartLsr:
      return "LSR";
    case UartMsr:
      return "MSR";
    default:
      return "SCR";
  }
}

}  // namespace hw

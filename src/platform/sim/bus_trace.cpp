/*
 * Decides when two trace entries count as the same and which register name an entry for a UART
 * port carries.
 */
#include "platform/sim/bus_trace.h"

#include <cstring>

#include "pc/serial_reg.h"

namespace sim {

bool Access::operator==(const Access& other) const {
  return write == other.write && port == other.port && value == other.value &&
         std::strcmp(reg, other.reg) == 0 && handler == other.handler;
}

const char* UartRegisterName(uint8_t offset, bool dlab, bool write) {
  // DLAB changes the name only at offsets 0 and 1, where it wins over the direction.
  switch (offset & 7u) {
    case UART_RX:
      return dlab ? "DLL" : write ? "THR" : "RBR";
    case UART_IER:
      return dlab ? "DLM" : "IER";
    case UART_IIR:
      return "IIR";
    case UART_LCR:
      return "LCR";
    case UART_MCR:
      return "MCR";
    case UART_LSR:
      return "LSR";
    case UART_MSR:
      return "MSR";
    default:
      return "SCR";
  }
}

}  // namespace sim

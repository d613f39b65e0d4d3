#include "platform/sim/timed_bus.h"

#include "pc/serial_reg.h"

namespace sim {

namespace {

constexpr uint8_t kLsrErrors = UART_LSR_OE | UART_LSR_PE | UART_LSR_FE | UART_LSR_BI;

// An 8250 read that leaves the UART as it was. Reading RBR clears DR, IIR a THR empty
// interrupt, MSR its deltas, and LSR the errors it shows; with DLAB set, offset 0 is the
// divisor latch.
bool ReadChangesNothing(const hw::Uart8250& uart, uint8_t offset, uint8_t value) {
  switch (offset) {
    case UART_RX:
      return uart.Dlab();
    case UART_IIR:
    case UART_MSR:
      return false;
    case UART_LSR:
      return (value & kLsrErrors) == 0;
    default:
      return true;
  }
}

const char* RegisterName(const hw::BusTarget& target, bool write) {
  if (target.pic) return target.offset == 0 ? "PIC_CMD" : "PIC_IMR";
  if (target.uart != nullptr) return UartRegisterName(target.offset, target.uart->Dlab(), write);
  return "";
}

}  // namespace

TimedBus::TimedBus(hw::Bus& bus, hw::Clock& clock, BusTrace& trace, bool polls_wait)
    : bus_(bus), clock_(clock), trace_(trace), polls_wait_(polls_wait) {}

void TimedBus::Record(bool write, uint16_t port, uint8_t value, const char* reg) {
  trace_.accesses.push_back({write, port, value, reg, clock_.now_us});
}

uint8_t TimedBus::InDevice(uint16_t port) {
  Catch();
  repeat_.uart = nullptr;
  const hw::BusTarget target = bus_.Decode(port);
  // The name before the access: it reads the divisor latch bit.
  const char* reg = RegisterName(target, false);
  const uint8_t value = bus_.In(target);
  if (target.uart != nullptr && ReadChangesNothing(*target.uart, target.offset, value))
    repeat_ = {target.uart, port, value, reg, hw::kNever};
  if (trace_.enabled) Record(false, port, value, reg);
  clock_.now_us += kBusCycleUs;
  repeat_.end_us = clock_.now_us;
  return value;
}

void TimedBus::Out(uint16_t port, uint8_t value) {
  Catch();
  repeat_.uart = nullptr;
  const hw::BusTarget target = bus_.Decode(port);
  const char* reg = trace_.enabled ? RegisterName(target, true) : "";
  bus_.Out(target, value);
  if (target.uart != nullptr) due_us = clock_.now_us;
  if (trace_.enabled) Record(true, port, value, reg);
  clock_.now_us += kBusCycleUs;
}

void TimedBus::OutWord(uint16_t port, uint16_t value) {
  Out(port, static_cast<uint8_t>(value & 0xFFu));
  Out(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}

}  // namespace sim

// The platform functions of the core, acting on the simulated PC in use.
#include "core/seam.h"
#include "pc/serial_reg.h"
#include "platform/sim/simulated_pc.h"

namespace {

constexpr uint16_t kCom1Receiver = hw::kPcSerialPorts[hw::kCom1].base + UART_RX;

// The interrupt flag's changes and the vector services go into the bus trace with the port
// accesses, so that the order of all of them shows.
void Trace(sim::SimulatedPc& m, bool write, const char* step, uint8_t vector = 0,
           IntVector handler = 0) {
  m.trace.CpuStep(write, step, vector, handler, m.clock.now_us);
}

// The PC for a call other than a port read: such a call ends any polling loop.
sim::SimulatedPc& OtherCall() {
  sim::SimulatedPc& m = sim::CurrentPc();
  m.timed_bus.EndPoll();
  return m;
}

}  // namespace

uint8_t PortIn(uint16_t port) {
  sim::SimulatedPc& m = sim::CurrentPc();
  const uint8_t value = m.timed_bus.In(port);
  if (m.in_receive_handler && port == kCom1Receiver) m.reply += static_cast<char>(value);
  m.AfterCall();
  return value;
}

void PortOut(uint16_t port, uint8_t value) {
  sim::SimulatedPc& m = OtherCall();
  m.timed_bus.Out(port, value);
  m.AfterCall();
}

void PortOutWord(uint16_t port, uint16_t value) {
  sim::SimulatedPc& m = OtherCall();
  m.timed_bus.OutWord(port, value);
  m.AfterCall();
}

void DisableInterrupts() {
  sim::SimulatedPc& m = OtherCall();
  m.interrupt_flag = false;
  Trace(m, true, sim::kTraceCli);
}

void EnableInterrupts() {
  sim::SimulatedPc& m = OtherCall();
  m.interrupt_flag = true;
  Trace(m, true, sim::kTraceSti);
  m.AfterCall();
}

IntVector GetIntVector(uint8_t vector) {
  sim::SimulatedPc& m = OtherCall();
  const IntVector handler = m.vectors[vector];
  Trace(m, false, sim::kTraceGetVector, vector, handler);
  m.AfterCall();
  return handler;
}

void SetIntVector(uint8_t vector, IntVector handler) {
  sim::SimulatedPc& m = OtherCall();
  m.vectors[vector] = handler;
  Trace(m, true, sim::kTraceSetVector, vector, handler);
  m.AfterCall();
}

IntVector ReceiveHandlerVector() {
  return hw::PcBoard::kReceiveEntry;
}

void Delay(uint16_t ms) {
  OtherCall().Delay(ms);
}

bool ConsoleWrite(const char* bytes, uint16_t count) {
  sim::SimulatedPc& m = OtherCall();
  const bool written = m.WriteConsoleLine(bytes, count);
  m.AfterCall();
  return written;
}

void EndProcess(uint8_t status) {
  sim::CurrentPc().End(status);
}

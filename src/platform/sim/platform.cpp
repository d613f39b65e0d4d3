// The platform functions of the core, acting on the machine in use.
#include "platform/platform.h"

#include "platform/sim/machine.h"

using sim::CurrentMachine;

uint8_t PortIn(uint16_t port) {
  sim::Machine& m = CurrentMachine();
  const uint8_t value = m.bus.In(port);
  m.AfterCall();
  return value;
}

void PortOut(uint16_t port, uint8_t value) {
  sim::Machine& m = CurrentMachine();
  m.bus.Out(port, value);
  m.AfterCall();
}

void PortOutWord(uint16_t port, uint16_t value) {
  sim::Machine& m = CurrentMachine();
  m.bus.OutWord(port, value);
  m.AfterCall();
}

void DisableInterrupts() {
  CurrentMachine().interrupt_flag = false;
}

void EnableInterrupts() {
  sim::Machine& m = CurrentMachine();
  m.interrupt_flag = true;
  m.AfterCall();
}

IntVector GetIntVector(uint8_t vector) {
  sim::Machine& m = CurrentMachine();
  const IntVector handler = m.vectors[vector];
  m.AfterCall();
  return handler;
}

void SetIntVector(uint8_t vector, IntVector handler) {
  sim::Machine& m = CurrentMachine();
  m.vectors[vector] = handler;
  m.AfterCall();
}

IntVector ReceiveHandlerVector() {
  return sim::kReceiveEntry;
}

void Delay(uint16_t ms) {
  CurrentMachine().Delay(ms);
}

bool ConsoleWrite(const char* bytes, uint16_t count) {
  sim::Machine& m = CurrentMachine();
  const bool written = m.WriteConsoleLine(bytes, count);
  m.AfterCall();
  return written;
}

void EndProcess(uint8_t status) {
  CurrentMachine().End(status);
}

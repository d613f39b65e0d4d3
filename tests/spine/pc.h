// A simulated PC in use by the core for the lifetime of a test.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "core/modbus/registers.h"
#include "platform/sim/bus_trace.h"
#include "platform/sim/simulated_pc.h"

namespace sim {

// A trace entry as a failure shows it: "W 3FBh=1Ah LCR", "SET_VECTOR 0Ch F000E00Ch".
inline void PrintTo(const Access& a, std::ostream* out) {
  char text[64];
  if (a.port == 0) {
    std::snprintf(text, sizeof text, "%s %02Xh %08Xh", a.reg, a.value, a.handler);
  } else {
    std::snprintf(text, sizeof text, "%c %03Xh=%02Xh %s", a.write ? 'W' : 'R', a.port, a.value,
                  a.reg);
  }
  *out << text;
}

}  // namespace sim

namespace spine_test {

struct Pc {
  explicit Pc(const sim::SimulatedPcConfig& config = {}) : m(config) {}
  sim::SimulatedPc m;
  sim::ScopedSimulatedPc use{m};
};

inline sim::Access R(uint16_t port, uint8_t value, const char* reg) {
  return {false, port, value, reg, 0};
}
inline sim::Access W(uint16_t port, uint8_t value, const char* reg) {
  return {true, port, value, reg, 0};
}
inline sim::Access Cli() {
  return {true, 0, 0, sim::kTraceCli, 0};
}
inline sim::Access Sti() {
  return {true, 0, 0, sim::kTraceSti, 0};
}
inline sim::Access GetVector(uint8_t vector, hw::FarAddress handler) {
  return {false, 0, vector, sim::kTraceGetVector, 0, handler};
}
inline sim::Access SetVector(uint8_t vector, hw::FarAddress handler) {
  return {true, 0, vector, sim::kTraceSetVector, 0, handler};
}

// Registers 40101 to 40106 as the latest run left them: module state outlives the run.
inline std::array<int16_t, 6> MeterRegisters() {
  std::array<int16_t, 6> values{};
  for (size_t i = 0; i < values.size(); ++i) {
    values[i] = RegisterValue(static_cast<uint16_t>(40101 + i));
  }
  return values;
}

// The console's bytes split into lines without their CR LF.
inline std::vector<std::string> Lines(const std::string& console) {
  std::vector<std::string> lines;
  size_t from = 0;
  for (size_t end; (end = console.find("\r\n", from)) != std::string::npos; from = end + 2) {
    lines.push_back(console.substr(from, end - from));
  }
  return lines;
}

}  // namespace spine_test

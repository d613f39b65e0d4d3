// One whole run of the measurement program on a fresh simulated PC.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "meter/meter.h"
#include "platform/sim/bus_trace.h"
#include "platform/sim/simulated_pc.h"

namespace sim {

struct RunOptions {
  SimulatedPcConfig pc;
  // The meter on COM1's wires; without it COM1 receives only `script`.
  std::optional<meter::Settings> meter = meter::Settings{};
  std::vector<Arrival> script;
  bool trace = false;
  int fail_console_line = -1;
};

struct RunResult {
  uint8_t status = 0;
  std::string console;           // every byte the program wrote, CR LF included
  std::string far_end_received;  // what the far end decoded from COM1's wire
  std::string reply;             // what the receive handler read from COM1
  std::vector<Access> trace;
  uint64_t end_us = 0;
  uint32_t interrupts_taken = 0;
  // The PC as the program left it.
  hw::FarAddress vector_0c = 0;
  uint8_t imr = 0;
  uint8_t ier = 0;
  uint8_t lcr = 0;
  uint8_t mcr = 0;
  uint16_t divisor = 0;
};

RunResult RunProgram(RunOptions options);

}  // namespace sim

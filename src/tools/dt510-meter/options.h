// Command line of dt510-meter.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "meter/meter.h"

namespace meter_tool {

enum class LineKind { kPty, kDevice, kTcp };

struct Options {
  LineKind kind = LineKind::kPty;
  std::string path;          // --pty or --device
  std::string tcp_host;      // --tcp HOST:PORT
  uint16_t tcp_port = 0;     // 0: the system picks one, the ready line names it
  meter::Settings settings;  // --values, --scenario, --slave, --turnaround
  bool verbose = false;
  std::optional<double> timeout_s;
};

// Parses argv; on failure false with a message in `error`. `help` is set for --help.
bool ParseOptions(int argc, char** argv, Options& options, bool& help, std::string& error);
const char* UsageText();

}  // namespace meter_tool

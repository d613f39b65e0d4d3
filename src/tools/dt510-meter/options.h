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
  std::optional<uint64_t> timeout_us;
};

enum class ParseResult { kRun, kHelp, kVersion, kError };

// Parses argv with getopt_long (--opt VALUE, --opt=VALUE, -- ends the options); on kError a
// one-line reason is in `error`.
ParseResult ParseOptions(int argc, char** argv, Options& options, std::string& error);
std::string UsageText();

}  // namespace meter_tool

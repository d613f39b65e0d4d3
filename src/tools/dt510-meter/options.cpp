/*
 * Turns the command line into an Options in one pass and stops at the first argument it cannot
 * accept. For each argument ParseOptions tries the flags, then the end marker, then the meter
 * options taken by tool::TakeMeterOption, and last the table of options with values. A match in
 * the table goes to TakeLine, which settles the one line to serve, or to TakeSetting, which checks
 * a number's range; both leave the reason for a refusal in `error`. Whether a line was given at
 * all is checked after the loop, since the options come in any order.
 */
#include "tools/dt510-meter/options.h"

#include <charconv>
#include <cmath>
#include <string_view>
#include <utility>

#include "tools/common/meter_options.h"

namespace meter_tool {

namespace {

// The longest --timeout: its microseconds stay far from the clock's 64-bit end.
constexpr double kMaxTimeoutS = 1e9;
constexpr double kMicrosecondsPerSecond = 1e6;

// The options that take a value, besides --values and --scenario.
enum class Valued { kPty, kDevice, kTcp, kSlave, kTurnaround, kTimeout };

constexpr std::pair<std::string_view, Valued> kValued[] = {
    {"--pty", Valued::kPty},
    {"--device", Valued::kDevice},
    {"--tcp", Valued::kTcp},
    {"--slave", Valued::kSlave},
    {"--turnaround", Valued::kTurnaround},
    {"--timeout", Valued::kTimeout},
};

// Accepts only text that is a number from end to end: "5x" stops before the end and fails, as do
// empty text and a value too large for T, such as 65536 for the 16-bit port.
template <typename T>
bool ParseNumber(std::string_view text, T& value) {
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

bool ParseHostPort(std::string_view text, Options& options, std::string& error) {
  // The last colon splits off the port, so an IPv6 host keeps its own colons: "[::1]:5020" gives
  // the host "::1", once the brackets are off, and port 5020.
  const auto colon = text.rfind(':');
  if (colon == std::string_view::npos || colon == 0) {
    error = "--tcp needs HOST:PORT, e.g. 127.0.0.1:5020";
    return false;
  }
  std::string_view host = text.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  options.tcp_host = std::string(host);
  if (!ParseNumber(text.substr(colon + 1), options.tcp_port)) {
    error = "--tcp: bad port '" + std::string(text.substr(colon + 1)) + "'";
    return false;
  }
  return true;
}

bool TakeLine(Valued id, std::string_view value, bool& have_line, Options& options,
              std::string& error) {
  // The flag covers all three kinds, so a second line option is refused even when it repeats the
  // first.
  if (have_line) {
    error = "give exactly one of --pty, --device and --tcp";
    return false;
  }
  have_line = true;
  if (id == Valued::kTcp) {
    options.kind = LineKind::kTcp;
    return ParseHostPort(value, options, error);
  }
  options.kind = id == Valued::kPty ? LineKind::kPty : LineKind::kDevice;
  options.path = std::string(value);
  if (options.path.empty()) {
    error = std::string(id == Valued::kPty ? "--pty" : "--device") + " needs a path";
    return false;
  }
  return true;
}

bool TakeSetting(Valued id, std::string_view value, Options& options, std::string& error) {
  switch (id) {
    case Valued::kSlave: {
      // Parsed wider than the field it ends in, so that 300 meets the range check; cast straight
      // to uint8_t it would become 44.
      unsigned slave = 0;
      if (ParseNumber(value, slave) && slave >= 1 && slave <= 247) {
        options.settings.slave = static_cast<uint8_t>(slave);
        return true;
      }
      error = "--slave: expected 1..247";
      return false;
    }
    case Valued::kTurnaround: {
      uint32_t ms = 0;
      if (ParseNumber(value, ms) && ms <= 60000) {
        options.settings.turnaround_us = ms * 1000;
        return true;
      }
      error = "--turnaround: expected 0..60000 ms";
      return false;
    }
    // Only kTimeout arrives here, as the line options go to TakeLine; a new Valued without its own
    // case would be read as a timeout. from_chars also accepts "inf" and "nan", hence the isfinite
    // test.
    default: {
      double seconds = 0;
      if (ParseNumber(value, seconds) && std::isfinite(seconds) && seconds > 0 &&
          seconds <= kMaxTimeoutS) {
        // Fractions of a microsecond are dropped: 0.25 gives 250000, while 1e-7 gives 0, which
        // still counts as a set timeout and ends the run at once.
        options.timeout_us = static_cast<uint64_t>(seconds * kMicrosecondsPerSecond);
        return true;
      }
      error = "--timeout: expected a positive number of seconds up to 1000000000";
      return false;
    }
  }
}

// The argument at hand when it is one of kValued's options.
cli::Taken TakeValuedOption(cli::Cursor& cursor, bool& have_line, Options& options,
                            std::string& error) {
  for (const auto& [name, id] : kValued) {
    std::string_view value;
    const cli::Taken taken = cursor.TakeValued(name, value, error);
    if (taken != cli::Taken::kTaken) {
      if (taken == cli::Taken::kRefused) return taken;
      continue;
    }
    const bool line = id == Valued::kPty || id == Valued::kDevice || id == Valued::kTcp;
    const bool taken_well = line ? TakeLine(id, value, have_line, options, error)
                                 : TakeSetting(id, value, options, error);
    return taken_well ? cli::Taken::kTaken : cli::Taken::kRefused;
  }
  return cli::Taken::kNo;
}

}  // namespace

std::string UsageText() {
  // The "  --scenario NAME    " literal already fills 21 columns, so the first 21 characters of
  // the scenario help are cut off. The two numbers must change together with that literal's width.
  return "usage: dt510-meter (--pty PATH | --device PATH | --tcp 127.0.0.1:PORT) [options]\n"
         "Serves a simulated DT510 power meter (Modbus ASCII slave) on a line.\n"
         "  --pty PATH         create a pseudo-terminal and link its slave side at PATH\n"
         "  --device PATH      serve an existing tty\n"
         "  --tcp HOST:PORT    serve a TCP byte stream (loopback only; port 0 picks one)\n"
         "  --values V1,..,V6  the six registers 40101..40106 (-32768..65535)\n"
         "  --scenario NAME    " +
         tool::ScenarioHelp(21).substr(21) +
         "  --slave N          slave address (1..247, default 1)\n"
         "  --turnaround MS    delay from request to reply (default 5)\n"
         "  --timeout SECONDS  end after this long (at most 1000000000)\n"
         "  --verbose          log each frame on stderr\n"
         "  -h, --help         show this help\n"
         "  -V, --version      show the version\n"
         "Each option also takes its value after '=' (--pty=PATH); '--' ends the options.\n"
         "Exit status: 0 served until stopped, 1 the line failed, 64 a usage error.\n";
}

ParseResult ParseOptions(int argc, char** argv, Options& options, std::string& error) {
  // Options::kind starts as kPty, so it cannot show whether a line was chosen; this flag does.
  bool have_line = false;
  cli::Cursor cursor(argc, argv);
  while (!cursor.AtEnd()) {
    if (cursor.TakeFlag("-h") || cursor.TakeFlag("--help")) return ParseResult::kHelp;
    if (cursor.TakeFlag("-V") || cursor.TakeFlag("--version")) return ParseResult::kVersion;
    if (cursor.TakeFlag("--verbose")) {
      options.verbose = true;
      continue;
    }
    if (cursor.TakeEndOfOptions(error)) break;
    // kNo passes the argument on to the next taker, and only when no taker knows it does the
    // cursor word the refusal. A kRefused skips the rest, so the first reason stands.
    cli::Taken taken = tool::TakeMeterOption(cursor, options.settings, error);
    if (taken == cli::Taken::kNo) taken = TakeValuedOption(cursor, have_line, options, error);
    if (taken == cli::Taken::kNo) error = cursor.Refusal();
    if (taken != cli::Taken::kTaken) return ParseResult::kError;
  }
  // The break at the end marker can leave the loop with `error` set, so it is looked at before the
  // missing line is.
  if (!error.empty()) return ParseResult::kError;
  if (!have_line) {
    error = "give one of --pty, --device and --tcp";
    return ParseResult::kError;
  }
  return ParseResult::kRun;
}

}  // namespace meter_tool

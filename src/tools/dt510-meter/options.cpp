/*
 * Turns argv into an Options value in a single pass. Each option that carries a value goes to one
 * of two helpers, TakeLine for the three that choose the line and TakeSetting for the others. Both
 * write straight into the caller's Options and leave a reason in the error string when they return
 * false. The pass ends at the first error and at --help or --version, so Options may then be
 * partly filled. Leftover arguments and a missing line can be judged only after the loop.
 */
#include "tools/dt510-meter/options.h"

#include <getopt.h>

#include <charconv>
#include <cmath>
#include <string_view>

namespace meter_tool {

namespace {

// The longest --timeout: its microseconds stay far from the clock's 64-bit end.
constexpr double kMaxTimeoutS = 1e9;
constexpr double kMicrosecondsPerSecond = 1e6;

// The ids start above the range of a char, so a long option cannot be mistaken for 'h', 'V', ':'
// or '?', which come back from the same getopt_long call.
enum OptionId {
  kPty = 1000,
  kDevice,
  kTcp,
  kValues,
  kScenario,
  kSlave,
  kTurnaround,
  kTimeout,
  kVerbose,
};

// --help and --version return the letters of their short forms, so one case serves both spellings.
// The all-zero entry ends the table for getopt_long and must stay last.
constexpr option kLongOptions[] = {
    {"pty", required_argument, nullptr, kPty},
    {"device", required_argument, nullptr, kDevice},
    {"tcp", required_argument, nullptr, kTcp},
    {"values", required_argument, nullptr, kValues},
    {"scenario", required_argument, nullptr, kScenario},
    {"slave", required_argument, nullptr, kSlave},
    {"turnaround", required_argument, nullptr, kTurnaround},
    {"timeout", required_argument, nullptr, kTimeout},
    {"verbose", no_argument, nullptr, kVerbose},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// The whole text must be one number that fits T. from_chars skips no leading space and takes no
// plus sign; the end check refuses a tail, as in "12x".
template <typename T>
bool ParseNumber(std::string_view text, T& value) {
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

bool ParseHostPort(std::string_view text, Options& options, std::string& error) {
  // The last colon splits host from port, so an IPv6 host keeps its own: "[::1]:5020" gives
  // "[::1]" and "5020".
  const auto colon = text.rfind(':');
  if (colon == std::string_view::npos || colon == 0) {
    error = "--tcp needs HOST:PORT, e.g. 127.0.0.1:5020";
    return false;
  }
  std::string_view host = text.substr(0, colon);
  // The brackets serve only to set off the port; the bare "::1" is what inet_pton can read later.
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  options.tcp_host = std::string(host);
  // The 16-bit type of tcp_port sets the range: 65536 and an empty port fail, 0 passes.
  if (!ParseNumber(text.substr(colon + 1), options.tcp_port)) {
    error = "--tcp: bad port '" + std::string(text.substr(colon + 1)) + "'";
    return false;
  }
  return true;
}

bool TakeLine(int id, std::string_view value, bool& have_line, Options& options,
              std::string& error) {
  // The flag lives in ParseOptions across calls, so giving the same line option twice is refused
  // too.
  if (have_line) {
    error = "give exactly one of --pty, --device and --tcp";
    return false;
  }
  have_line = true;
  if (id == kTcp) {
    options.kind = LineKind::kTcp;
    return ParseHostPort(value, options, error);
  }
  options.kind = id == kPty ? LineKind::kPty : LineKind::kDevice;
  options.path = std::string(value);
  if (options.path.empty()) {
    error = std::string(id == kPty ? "--pty" : "--device") + " needs a path";
    return false;
  }
  return true;
}

bool TakeSetting(int id, std::string_view value, Options& options, std::string& error) {
  switch (id) {
    case kValues: {
      std::string reason;
      if (meter::ParseValues(value, options.settings.values, reason)) return true;
      error = "--values: " + reason;
      return false;
    }
    case kScenario: {
      const auto scenario = meter::ParseScenario(value);
      if (scenario) {
        options.settings.scenario = *scenario;
        return true;
      }
      error = "--scenario: unknown scenario '" + std::string(value) + "'";
      return false;
    }
    case kSlave: {
      unsigned slave = 0;
      // The range is tested on the wide type before the cast; 257 cast to uint8_t would pass as 1.
      if (ParseNumber(value, slave) && slave >= 1 && slave <= 247) {
        options.settings.slave = static_cast<uint8_t>(slave);
        return true;
      }
      error = "--slave: expected 1..247";
      return false;
    }
    case kTurnaround: {
      uint32_t ms = 0;
      // The limit also keeps the product in 32 bits: 60000 * 1000 is 60000000.
      if (ParseNumber(value, ms) && ms <= 60000) {
        options.settings.turnaround_us = ms * 1000;
        return true;
      }
      error = "--turnaround: expected 0..60000 ms";
      return false;
    }
    // With the present table only kTimeout gets here. A new option with a value needs its own
    // case, or it would be read as a timeout.
    default: {
      double seconds = 0;
      // from_chars also reads "inf" and "nan", which must not reach the cast below. The cast drops
      // fractions of a microsecond: 0.25 becomes 250000.
      if (ParseNumber(value, seconds) && std::isfinite(seconds) && seconds > 0 &&
          seconds <= kMaxTimeoutS) {
        options.timeout_us = static_cast<uint64_t>(seconds * kMicrosecondsPerSecond);
        return true;
      }
      error = "--timeout: expected a positive number of seconds up to 1000000000";
      return false;
    }
  }
}

}  // namespace

// The limits and scenario names are plain text here, so change them together with the checks in
// TakeSetting and the names ParseScenario accepts.
const char* UsageText() {
  return "usage: dt510-meter (--pty PATH | --device PATH | --tcp 127.0.0.1:PORT) [options]\n"
         "Serves a simulated DT510 power meter (Modbus ASCII slave) on a line.\n"
         "  --pty PATH         create a pseudo-terminal and link its slave side at PATH\n"
         "  --device PATH      serve an existing tty\n"
         "  --tcp HOST:PORT    serve a TCP byte stream (loopback only; port 0 picks one)\n"
         "  --values V1,..,V6  the six registers 40101..40106 (-32768..65535)\n"
         "  --scenario NAME    normal, silent, late, slow, chatter, other-slave, bad-lrc,\n"
         "                     exception, truncated, garbage, flood, wrong-format\n"
         "  --slave N          slave address (1..247, default 1)\n"
         "  --turnaround MS    delay from request to reply (default 5)\n"
         "  --timeout SECONDS  end after this long (at most 1000000000)\n"
         "  --verbose          log each frame on stderr\n"
         "  -h, --help         show this help\n"
         "  -V, --version      show the version\n"
         "Exit status: 0 served until stopped, 1 the line failed, 64 a usage error.\n";
}

ParseResult ParseOptions(int argc, char** argv, Options& options, std::string& error) {
  bool have_line = false;
  // Keeps getopt_long from printing its own messages; the caller gets the reason in the error
  // string instead.
  opterr = 0;
  for (;;) {
    // The "+" stops at the first argument that is not an option, which the check after the loop
    // then reports. The ":" makes a missing value come back as ':' rather than '?'.
    const int id = getopt_long(argc, argv, "+:hV", kLongOptions, nullptr);
    if (id == -1) break;
    // The element that getopt_long has just passed: the option in error.
    const std::string given = argv[optind - 1];
    switch (id) {
      case 'h':
        return ParseResult::kHelp;
      case 'V':
        return ParseResult::kVersion;
      case kVerbose:
        options.verbose = true;
        break;
      case ':':
        error = "missing value: " + given;
        return ParseResult::kError;
      case '?':
        error = "unknown option: " + given;
        return ParseResult::kError;
      case kPty:
      case kDevice:
      case kTcp:
        // optarg is not null here or in the default case, because the options that reach them are
        // all required_argument.
        if (!TakeLine(id, optarg, have_line, options, error)) return ParseResult::kError;
        break;
      default:
        if (!TakeSetting(id, optarg, options, error)) return ParseResult::kError;
        break;
    }
  }
  if (optind < argc) {
    error = "unexpected argument: " + std::string(argv[optind]);
    return ParseResult::kError;
  }
  // Tested last, so --help and --version work without a line.
  if (!have_line) {
    error = "give one of --pty, --device and --tcp";
    return ParseResult::kError;
  }
  return ParseResult::kRun;
}

}  // namespace meter_tool

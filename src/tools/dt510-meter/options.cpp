#include "tools/dt510-meter/options.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace meter_tool {

namespace {

template <typename T>
bool ParseNumber(std::string_view text, T& value) {
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

bool ParseHostPort(std::string_view text, Options& options, std::string& error) {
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

}  // namespace

const char* UsageText() {
  return "usage: dt510-meter (--pty PATH | --device PATH | --tcp 127.0.0.1:PORT) [options]\n"
         "  --pty PATH         create a pseudo-terminal and link its slave side at PATH\n"
         "  --device PATH      serve an existing tty\n"
         "  --tcp HOST:PORT    serve a TCP byte stream (loopback only; port 0 picks one)\n"
         "  --values V1,..,V6  the six registers 40101..40106 (-32768..65535)\n"
         "  --scenario NAME    normal, silent, late, slow, chatter, other-slave, bad-lrc,\n"
         "                     exception, truncated, garbage, flood, wrong-format\n"
         "  --slave N          slave address (1..247, default 1)\n"
         "  --turnaround MS    delay from request to reply (default 5)\n"
         "  --timeout SECONDS  end after this long\n"
         "  --verbose          log each frame on stderr\n";
}

bool ParseOptions(int argc, char** argv, Options& options, bool& help, std::string& error) {
  help = false;
  bool have_line = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      help = true;
      return true;
    }
    if (arg == "--verbose") {
      options.verbose = true;
      continue;
    }
    if (i + 1 >= argc) {
      error = "unknown option or missing value: " + std::string(arg);
      return false;
    }
    const std::string_view value = argv[++i];
    if (arg == "--pty" || arg == "--device" || arg == "--tcp") {
      if (have_line) {
        error = "give exactly one of --pty, --device and --tcp";
        return false;
      }
      have_line = true;
      if (arg == "--tcp") {
        options.kind = LineKind::kTcp;
        if (!ParseHostPort(value, options, error)) return false;
      } else {
        options.kind = arg == "--pty" ? LineKind::kPty : LineKind::kDevice;
        options.path = std::string(value);
        if (options.path.empty()) {
          error = std::string(arg) + " needs a path";
          return false;
        }
      }
    } else if (arg == "--values") {
      std::string reason;
      if (!meter::ParseValues(value, options.settings.values, reason)) {
        error = "--values: " + reason;
        return false;
      }
    } else if (arg == "--scenario") {
      const auto scenario = meter::ParseScenario(value);
      if (!scenario) {
        error = "--scenario: unknown scenario '" + std::string(value) + "'";
        return false;
      }
      options.settings.scenario = *scenario;
    } else if (arg == "--slave") {
      unsigned slave = 0;
      if (!ParseNumber(value, slave) || slave < 1 || slave > 247) {
        error = "--slave: expected 1..247";
        return false;
      }
      options.settings.slave = static_cast<uint8_t>(slave);
    } else if (arg == "--turnaround") {
      uint32_t ms = 0;
      if (!ParseNumber(value, ms) || ms > 60000) {
        error = "--turnaround: expected 0..60000 ms";
        return false;
      }
      options.settings.turnaround_us = ms * 1000;
    } else if (arg == "--timeout") {
      double seconds = 0;
      if (!ParseNumber(value, seconds) || !std::isfinite(seconds) || seconds <= 0) {
        error = "--timeout: expected a positive number of seconds";
        return false;
      }
      options.timeout_s = seconds;
    } else {
      error = "unknown option: " + std::string(arg);
      return false;
    }
  }
  if (!have_line) {
    error = "give one of --pty, --device and --tcp";
    return false;
  }
  return true;
}

}  // namespace meter_tool

// dt510-meter: the simulated DT510 serving a real line (a pty, a tty or loopback TCP).
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>

#include "linux_io/write_signals.h"
#include "program/version.h"
#include "tools/common/tool_output.h"
#include "tools/dt510-meter/lines.h"
#include "tools/dt510-meter/options.h"
#include "tools/dt510-meter/stop.h"

namespace meter_tool {

namespace {

constexpr char kTool[] = "dt510-meter";

// Frames shown with their control characters spelled out, so the log stays one line each.
std::string Printable(std::string_view frame) {
  std::string out;
  for (const char c : frame) {
    // Going through unsigned char keeps bytes from 0x80 up positive where char is signed, so 0xFF
    // is shown as \xFF and not sign-extended to FFFFFFFF.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (byte < 0x20 || byte >= 0x7F || c == '\\') {
      // A backslash in the frame is escaped too, as \x5C, so a backslash in the log always starts
      // an escape.
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

meter::Meter MakeMeter(const Options& options) {
  meter::Meter meter(options.settings);
  if (options.verbose) {
    // The callback captures nothing, so it stays valid after `options` is gone. The precision
    // bounds `direction`, which need not end in a null character.
    meter.on_frame = [](std::string_view direction, std::string_view frame) {
      std::fprintf(stderr, "dt510-meter: %.3f ms %.*s %s\n", static_cast<double>(NowUs()) / 1000.0,
                   static_cast<int>(direction.size()), direction.data(), Printable(frame).c_str());
    };
  }
  return meter;
}

void AnnounceReady(const std::string& where) {
  std::printf("dt510-meter: ready on %s\n", where.c_str());
  // A piped stdout is fully buffered and the process now stays in its serving loop, so without the
  // flush a waiting test would not see the line.
  std::fflush(stdout);
}

}  // namespace meter_tool

int main(int argc, char** argv) {
  using namespace meter_tool;
  linux_io::IgnoreWriteSignals();
  Options options;
  std::string error;
  switch (ParseOptions(argc, argv, options, error)) {
    case ParseResult::kError:
      return tool::UsageError(kTool, error);
    case ParseResult::kHelp:
      return tool::WriteOut(kTool, "help", UsageText()) ? ExitOk : ExitConsoleFailed;
    case ParseResult::kVersion:
      return tool::WriteOut(kTool, "version", "dt510-meter " DT510_VERSION "\n")
                 ? ExitOk
                 : ExitConsoleFailed;
    case ParseResult::kRun:
      break;
  }
  // This comes before any line is opened, so a signal during setup is kept in the flag and the
  // serving loops see it on their first pass.
  if (!InstallStopSignals()) {
    std::perror("dt510-meter: signals");
    return ExitLineFailed;
  }
  // Without --timeout the deadline is the largest 64-bit value, which the clock does not reach.
  // With --timeout 2.5 it is NowUs() plus 2500000.
  const uint64_t deadline_us =
      options.timeout_us ? NowUs() + *options.timeout_us : std::numeric_limits<uint64_t>::max();
  switch (options.kind) {
    case LineKind::kPty:
      return ServePty(options, deadline_us);
    case LineKind::kDevice:
      return ServeDevice(options, deadline_us);
    case LineKind::kTcp:
      return ServeTcp(options, deadline_us);
  }
  return ExitUsage;
}

// dt510-dos-oracle-check REPORT [--values V1,..,V6] [--scenario NAME] [--turnaround MS]
//
// Checks a report of DT510.COM against the independent oracle, so that a fault of the core,
// which the Linux build shares, still shows. What arrived is taken from the line's own
// timeline: the simulated meter answers the request as dt510-meter does with the same options,
// its characters leave back to back at 9600 7E1, and the drain comes 500 ms after the request's
// last character entered the transmit holding register. A row whose received text would
// change if the drain moved by the margin is refused: the row must decide the text by a wide
// margin, not by the exact moment.
//
// Exit status: 0 when the report is exact, 1 when it differs, 2 for a bad row or usage.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "meter/meter.h"
#include "oracle.h"

namespace {

constexpr uint64_t kCharUs = 1042;  // 10 bits at 9600 bit/s, rounded up as dt510-meter sends
constexpr uint64_t kWaitUs = 500'000;
// The request's last character enters the transmit holding register while the one before it
// is still being shifted out: it leaves the line up to two character times later.
constexpr uint64_t kWaitStartBeforeRequestEndUs = 2 * kCharUs;
// DOSBox's serial bridge delays each direction by some milliseconds (about 25 ms in all).
constexpr uint64_t kMarginUs = 40'000;
// Far enough past the drain that every arrival the margin can reach is made; also the
// request's end, so that the request's characters lie at positive times.
constexpr uint64_t kHorizonUs = kWaitUs + 2 * kMarginUs;
constexpr std::string_view kRequest = ":01030064000692\r\n";
constexpr int kExitMismatch = 1;
constexpr int kExitUsage = 2;

std::optional<meter::Settings> ParseArguments(int argc, char** argv, std::string& error) {
  meter::Settings settings;
  for (int i = 2; i < argc; i += 2) {
    const std::string_view option = argv[i];
    if (i + 1 >= argc) {
      error = "missing value: " + std::string(option);
      return std::nullopt;
    }
    const std::string_view value = argv[i + 1];
    if (option == "--values") {
      if (!meter::ParseValues(value, settings.values, error)) return std::nullopt;
    } else if (option == "--scenario") {
      const auto scenario = meter::ParseScenario(value);
      if (!scenario) {
        error = "unknown scenario " + std::string(value);
        return std::nullopt;
      }
      settings.scenario = *scenario;
    } else if (option == "--turnaround") {
      uint32_t ms = 0;
      const auto [end, failed] = std::from_chars(value.data(), value.data() + value.size(), ms);
      if (failed != std::errc() || end != value.data() + value.size() || ms > 60000) {
        error = "bad --turnaround " + std::string(value);
        return std::nullopt;
      }
      settings.turnaround_us = ms * 1000;
    } else {
      error = "unknown option " + std::string(option);
      return std::nullopt;
    }
  }
  return settings;
}

// The meter's characters as the PC's UART takes them (at the end of each stop bit), for a
// request whose last character ends at `request_end_us`.
std::vector<oracle::Arrival> MeterArrivals(const meter::Settings& settings,
                                           uint64_t request_end_us) {
  meter::Meter model(settings);
  for (size_t i = 0; i < kRequest.size(); ++i) {
    const uint64_t end = request_end_us - (kRequest.size() - 1 - i) * kCharUs;
    model.Receive(static_cast<uint8_t>(kRequest[i]), false, end);
  }
  std::vector<oracle::Arrival> arrivals;
  uint64_t line_free_us = 0;
  while (model.HasOutput()) {
    const uint64_t start = std::max(model.NextOutputTime(), line_free_us);
    if (start > request_end_us + kHorizonUs) break;
    line_free_us = start + kCharUs;
    arrivals.push_back({line_free_us, model.PopOutput()});
  }
  return arrivals;
}

std::string ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The report's lines without their CR LF, for showing a difference.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s REPORT [--values V] [--scenario NAME] [--turnaround MS]\n",
                 argv[0]);
    return kExitUsage;
  }
  std::string error;
  const auto settings = ParseArguments(argc, argv, error);
  if (!settings) {
    std::fprintf(stderr, "oracle check: %s\n", error.c_str());
    return kExitUsage;
  }

  const uint64_t request_end_us = kHorizonUs;
  const auto arrivals = MeterArrivals(*settings, request_end_us);
  const uint64_t drain_us = request_end_us - kWaitStartBeforeRequestEndUs + kWaitUs;
  const std::string text = oracle::ReceivedText(arrivals, {0, drain_us});
  if (oracle::ReceivedText(arrivals, {0, drain_us - kMarginUs}) != text ||
      oracle::ReceivedText(arrivals, {0, drain_us + kMarginUs}) != text) {
    std::fprintf(stderr, "oracle check: the received text changes within %llu ms of the drain\n",
                 static_cast<unsigned long long>(kMarginUs / 1000));
    return kExitUsage;
  }

  const std::string expected = oracle::ExpectedReport(text);
  const std::string report = ReadFile(argv[1]);
  if (report == expected) {
    std::printf("oracle check: exact (%zu characters received)\n", text.size());
    return 0;
  }
  std::printf("oracle check: the report differs from the oracle's (expected, then got):\n");
  const auto want = Lines(expected);
  const auto got = Lines(report);
  bool shown = false;
  for (size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
    const std::string w = i < want.size() ? want[i] : "(none)";
    const std::string g = i < got.size() ? got[i] : "(none)";
    if (w == g) continue;
    std::printf("  line %zu:\n    %s\n    %s\n", i + 1, w.c_str(), g.c_str());
    shown = true;
  }
  if (!shown) std::printf("  the lines are alike but their ends differ (CR LF expected)\n");
  return kExitMismatch;
}

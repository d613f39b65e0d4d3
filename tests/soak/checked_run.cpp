/*
 * Plays scripted COM1 arrivals into a simulated run and compares its effects with what the oracle
 * derives from the same arrivals. One traced run with a silent line, made on first use and cached,
 * gives the instant the receive window opens and the time from the drain to the end; CheckedRun
 * places its own window from these two, even without a trace. Normalize fits a script to that
 * opening edge, so it comes before CheckedRun. The checks stop at the first difference, which the
 * Outcome then names.
 */
#include "checked_run.h"

#include <algorithm>
#include <sstream>
#include <utility>

#include "core/modbus/registers.h"
#include "oracle.h"
#include "platform/sim/run_program.h"

namespace soak {
namespace {

constexpr uint16_t kPicMask = 0x21;
constexpr uint16_t kCom1Ier = 0x3F9;
constexpr uint16_t kCom1Thr = 0x3F8;
constexpr uint8_t kIrq4Mask = 0x10;
constexpr uint8_t kVector0C = 0x0C;
constexpr uint16_t kFirstMeterRegister = 40101;
// Slave 01, function 03, start address 0064h, which is 100 and so register 40101, and a count of
// 6. The bytes add up to 6Eh, and the LRC is 100h - 6Eh = 92h.
constexpr char kRequestOnLine[] = ":01030064000692\r\n";

// From the bus trace: the unmasking write to 21h (ComOpen's last access; interrupts are on
// right after it), the request's first and last characters written to THR, and ComClose's
// first access, IER := 0, made at the instant the wait's drain finished (the drain itself makes
// no access).
bool FindWindow(const std::vector<sim::Access>& trace, oracle::Window& window,
                uint64_t& first_thr_us, uint64_t& last_thr_us) {
  bool open = false;
  bool sending = false;
  // The accesses are matched in order: THR and IER writes count only after the first write to 21h,
  // and later writes to 21h no longer move the opening edge. Without a closing IER write the
  // result is false, though the other outputs may already be set.
  for (const sim::Access& a : trace) {
    if (!open && a.write && a.port == kPicMask) {
      window.open_us = a.t_us;
      open = true;
    } else if (open && a.write && a.port == kCom1Thr) {
      if (!sending) first_thr_us = a.t_us;
      sending = true;
      last_thr_us = a.t_us;
    } else if (open && a.write && a.port == kCom1Ier && a.value == 0) {
      window.drain_us = a.t_us;
      return true;
    }
  }
  return false;
}

std::string Printable(const std::string& s) {
  std::ostringstream out;
  for (const char ch : s) {
    // Taken as unsigned so that bytes from 80h up give table indexes 0 to 15 below instead of
    // negative ones. The backslash is escaped as well, which keeps a received "\x0D" distinct from
    // a real CR.
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out << ch;
    } else {
      static constexpr char kHex[] = "0123456789ABCDEF";
      out << "\\x" << kHex[c >> 4] << kHex[c & 15];
    }
  }
  return out.str();
}

Outcome Fail(Outcome outcome, const std::string& what) {
  outcome.ok = false;
  outcome.failure = what + " (received text \"" + Printable(outcome.text) + "\")";
  return outcome;
}

}  // namespace

const Timeline& SilentTimeline() {
  static const Timeline timeline = [] {
    sim::RunOptions options;
    options.meter.reset();
    options.trace = true;
    const sim::RunResult r = sim::RunProgram(options);
    oracle::Window window{};
    uint64_t first_thr_us = 0;
    uint64_t last_thr_us = 0;
    FindWindow(r.trace, window, first_thr_us, last_thr_us);
    // An arrival counts only when it is later than the opening write, hence the 1 added here;
    // CheckedRun takes it off again to get the edge itself.
    return Timeline{window.open_us + 1, first_thr_us, last_thr_us + sim::kCharUs9600,
                    window.drain_us, r.end_us - window.drain_us};
  }();
  return timeline;
}

void Normalize(std::vector<sim::Arrival>& arrivals) {
  const uint64_t earliest = SilentTimeline().open_us;
  const auto earlier = [](const sim::Arrival& a, const sim::Arrival& b) { return a.t_us < b.t_us; };
  if (!std::is_sorted(arrivals.begin(), arrivals.end(), earlier)) {
    // Stable, so bytes with the same time stay in the order in which the script added them.
    std::stable_sort(arrivals.begin(), arrivals.end(), earlier);
  }
  // Cut after sorting, so it is the latest arrivals that are dropped.
  if (arrivals.size() > kMaxArrivals) arrivals.resize(kMaxArrivals);
  uint64_t next = earliest;
  for (sim::Arrival& a : arrivals) {
    // Each arrival is pushed back just far enough: with the earliest time E and a spacing of 4,
    // arrivals at 0, 0 and E+5 become E, E+4 and E+8. A dense script can thus slide past the
    // drain.
    a.t_us = std::max(a.t_us, next);
    next = a.t_us + kMinSpacingUs;
  }
}

Outcome CheckedRun(std::vector<sim::Arrival> arrivals, bool trace) {
  // The oracle's copy is made before the script is moved into the options below.
  std::vector<oracle::Arrival> line(arrivals.size());
  std::transform(arrivals.begin(), arrivals.end(), line.begin(), [](const sim::Arrival& a) {
    return oracle::Arrival{a.t_us, a.byte};
  });
  sim::RunOptions options;
  options.meter.reset();
  options.script = std::move(arrivals);
  options.trace = trace;
  const sim::RunResult r = sim::RunProgram(std::move(options));

  Outcome outcome;
  // Normalize has already filled this cache, so no second run starts here; one would come between
  // the run above and the reading of its registers below.
  const Timeline& silent = SilentTimeline();
  // The open edge is the same in every run: nothing before it depends on the line.
  oracle::Window window{silent.open_us - 1, r.end_us - silent.drain_to_end_us};
  // The transmitter starts a character the moment THR is written to while it is idle.
  const oracle::DrainSpan span = oracle::ExpectedDrain(silent.request_start_us);
  if (window.drain_us < span.earliest_us || window.drain_us > span.latest_us) {
    return Fail(outcome, "drain at " + std::to_string(window.drain_us) +
                             " us, the line's timeline has it at " +
                             std::to_string(span.earliest_us) + ".." +
                             std::to_string(span.latest_us));
  }
  if (trace) {
    oracle::Window traced{};
    uint64_t first_thr_us = 0;
    uint64_t last_thr_us = 0;
    if (!FindWindow(r.trace, traced, first_thr_us, last_thr_us))
      return Fail(outcome, "no ComOpen/ComClose");
    if (traced.open_us != window.open_us || traced.drain_us != window.drain_us) {
      return Fail(outcome, "window " + std::to_string(traced.open_us) + ".." +
                               std::to_string(traced.drain_us) + " not the expected " +
                               std::to_string(window.open_us) + ".." +
                               std::to_string(window.drain_us));
    }
  }
  size_t in_window = 0;
  for (const oracle::Arrival& a : line) {
    // The window excludes its opening instant and includes the drain's, so a byte arriving exactly
    // at the drain still counts as an interrupt.
    if (a.t_us > window.open_us && a.t_us <= window.drain_us) ++in_window;
  }
  // Set before the remaining checks so that their failures quote it; a failure reported earlier
  // shows an empty text.
  outcome.text = oracle::ReceivedText(line, window);

  if (r.status != 0) return Fail(outcome, "exit status " + std::to_string(r.status));
  // Released means three things at once: the UART's interrupts are off, IRQ4 is masked at the PIC
  // (bit 4, 10h), and its vector 0Ch points to the BIOS again.
  if (r.ier != 0 || (r.imr & kIrq4Mask) == 0 || r.vector_0c != hw::PcBoard::BiosVector(kVector0C)) {
    return Fail(outcome, "port not released");
  }
  if (r.far_end_received != kRequestOnLine) {
    return Fail(outcome, "line carried \"" + Printable(r.far_end_received) + "\"");
  }
  if (r.interrupts_taken != in_window) {
    return Fail(outcome, "interrupts " + std::to_string(r.interrupts_taken) + ", arrivals " +
                             std::to_string(in_window));
  }
  // The register image as the run left it: module state lives on after the run.
  oracle::RegisterValues registers{};
  for (size_t i = 0; i < registers.size(); ++i) {
    registers[i] = RegisterValue(static_cast<uint16_t>(kFirstMeterRegister + i));
  }
  // Compared ahead of the report, so wrong register values are named as such and not as a
  // difference in the printed text.
  if (registers != oracle::ExpectedRegisters(outcome.text)) return Fail(outcome, "registers");
  const std::string expected = oracle::ExpectedReport(outcome.text);
  if (r.console != expected) {
    return Fail(outcome,
                "report \"" + Printable(r.console) + "\" expected \"" + Printable(expected) + "\"");
  }
  return outcome;
}

}  // namespace soak

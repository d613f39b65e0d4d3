/*
 * Plays the measurement once on a PC built for this call: it wires up the far end, runs the
 * program under Guarded, then moves or copies the end state into the result before that PC is
 * destroyed.
 */
#include "platform/sim/run_program.h"

#include <utility>

#include "core/seam.h"

namespace sim {

namespace {

constexpr uint8_t kCom1Vector = 0x0C;

void Run(void*) {
  MeasurementRun();
}

}  // namespace

RunResult RunProgram(RunOptions options) {
  SimulatedPc m(options.pc);
  if (options.meter) m.ConnectMeter(*options.meter);
  m.Arrive(std::move(options.script));
  m.fail_console_line = options.fail_console_line;
  m.trace.enabled = options.trace;

  RunResult r;
  {
    ScopedSimulatedPc use(m);
    // A program that returns without End gives no status and counts as 0, just like End(0).
    r.status = m.Guarded(Run, nullptr).value_or(0);
  }
  r.console = std::move(m.console);
  r.far_end_received = m.far_end_received();
  r.reply = std::move(m.reply);
  r.trace = std::move(m.trace.accesses);
  r.end_us = m.clock.now_us;
  r.interrupts_taken = m.interrupts_taken;
  r.vector_0c = m.vectors[kCom1Vector];
  r.imr = m.pic.imr();
  const hw::Uart8250& com1 = m.uarts[hw::kCom1];
  r.ier = com1.ier();
  r.lcr = com1.lcr();
  r.mcr = com1.mcr();
  r.divisor = com1.divisor();
  return r;
}

}  // namespace sim

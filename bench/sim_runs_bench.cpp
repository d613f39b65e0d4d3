// Whole measurement runs on the simulated PC per second of one core: banner, ComOpen, the
// request sent character by character with THRE polled, the 500 ms wait with every received
// byte an interrupt, the drain, ComClose and the report. "runs/s" is the figure.
#include <benchmark/benchmark.h>

#include "platform/sim/run_program.h"

namespace {

// The worked example answered by the simulated meter over the wire.
void BM_RunAgainstMeter(benchmark::State& state) {
  sim::RunOptions options;
  options.meter->values = {1234, static_cast<uint16_t>(-100), 0, 32767, 0x8000, 200};
  for (auto _ : state) {
    const sim::RunResult result = sim::RunProgram(options);
    benchmark::DoNotOptimize(result.status);
  }
  state.counters["runs/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RunAgainstMeter);

// A scripted line, as the fuzzer and the soak drive it: the reply during the wait.
void BM_RunScripted(benchmark::State& state) {
  sim::RunOptions options;
  options.meter.reset();
  const char reply[] = ":01030C04D2FF9C00007FFF800000C8B9\r\n";
  for (size_t i = 0; i + 1 < sizeof reply; ++i) {
    options.script.push_back({30000 + i * sim::kCharUs9600, static_cast<uint8_t>(reply[i])});
  }
  for (auto _ : state) {
    const sim::RunResult result = sim::RunProgram(options);
    benchmark::DoNotOptimize(result.status);
  }
  state.counters["runs/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RunScripted);

// A flood: a byte every 20 us from the start to past the drain, about 27 000 interrupts.
void BM_RunFlood(benchmark::State& state) {
  sim::RunOptions options;
  options.meter.reset();
  for (uint64_t t = 100; t < 550000; t += 20) {
    options.script.push_back({t, static_cast<uint8_t>('0' + t % 10)});
  }
  for (auto _ : state) {
    const sim::RunResult result = sim::RunProgram(options);
    benchmark::DoNotOptimize(result.status);
  }
  state.counters["runs/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RunFlood);

}  // namespace

BENCHMARK_MAIN();

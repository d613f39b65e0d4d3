// The soak: random line scenarios on the simulated PC, each run checked against the oracle.
// Usage: dt510_soak [RUNS] [SEED]; prints "runs N mismatches M" and exits 1 if M > 0.
#include <cstdio>
#include <cstdlib>
#include <random>

#include "checked_run.h"
#include "scenarios.h"

int main(int argc, char** argv) {
  const unsigned long long runs = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 200000;
  const unsigned long long seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 510;
  std::mt19937_64 rng(seed);
  unsigned long long mismatches = 0;
  for (unsigned long long run = 0; run < runs; ++run) {
    // Every 16th run is traced, which also checks where the window's edges lie.
    const soak::Outcome outcome = soak::CheckedRun(soak::RandomScenario(rng), run % 16 == 0);
    if (!outcome.ok && ++mismatches <= 5) {
      std::fprintf(stderr, "run %llu (seed %llu): %s\n", run, seed, outcome.failure.c_str());
    }
  }
  std::printf("runs %llu mismatches %llu\n", runs, mismatches);
  return mismatches == 0 ? 0 : 1;
}

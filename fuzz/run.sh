#!/usr/bin/env bash
# Builds the run fuzzer with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs it from the seed corpus. Usage: fuzz/run.sh [SECONDS] [extra libFuzzer options]
#   fuzz/run.sh                      the CI run: 60 s
#   MIN_RUNS=1000000 fuzz/run.sh 60  then on until a million executions
#   fuzz/run.sh 3600 -jobs=4 -workers=4     a longer run on four cores
# New inputs go to build-fuzz/corpus (the seeds in fuzz/corpus stay as they are); a finding
# is written as build-fuzz/crash-* and the run fails.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
build=build-fuzz
min_runs=${MIN_RUNS:-0}
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DDT510_TESTS=OFF -DDT510_FUZZ=ON -DDT510_SANITIZE=address,undefined \
  -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
cmake --build "$build" --target dt510_fuzz_run
mkdir -p "$build/corpus"
fuzzer=$build/fuzz/dt510_fuzz_run
log=$build/fuzz.log

# Runs for `seconds`, then on until `min_runs` executions if the time was not enough.
"$fuzzer" -max_total_time="$seconds" -max_len=1024 -timeout=10 -rss_limit_mb=4096 \
  -print_final_stats=1 -artifact_prefix="$build/" "$@" \
  "$build/corpus" fuzz/corpus 2>&1 | tee "$log"
done_runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
if [[ ${done_runs:-0} -lt $min_runs ]]; then
  "$fuzzer" -runs=$((min_runs - done_runs)) -max_len=1024 -timeout=10 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix="$build/" "$build/corpus" fuzz/corpus 2>&1 |
    tee "$log.more"
  more=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log.more" | tail -1)
  done_runs=$((done_runs + ${more:-0}))
fi
echo "fuzz executions $done_runs"

#!/usr/bin/env bash
# Builds a fuzzer with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) and
# runs it from its seed corpus on JOBS cores at once (every core unless JOBS is set). FUZZER
# names it: run (the default, seeds in fuzz/corpus) or group_file (seeds in
# fuzz/corpus_group_file).
# Usage: fuzz/run.sh [SECONDS] [extra libFuzzer options]
#   fuzz/run.sh                       the CI run: 60 s on every core
#   JOBS=1 fuzz/run.sh 60             one core
#   MIN_RUNS=10000000 fuzz/run.sh 60  then on until ten million executions in all
#   FUZZER=group_file fuzz/run.sh 20  the group file reader for 20 s
# New inputs go to build-fuzz/corpus (build-fuzz/corpus_NAME for another fuzzer; the seeds stay
# as they are), each job's log to build-fuzz/logs; a finding is written as build-fuzz/crash-*
# and the run fails.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-60}
shift || true
build=$root/build-fuzz
jobs=${JOBS:-$(nproc)}
min_runs=${MIN_RUNS:-0}
fuzzer=${FUZZER:-run}
suffix=""
[[ $fuzzer == run ]] || suffix=_$fuzzer
seeds=$root/fuzz/corpus$suffix
corpus=$build/corpus$suffix
coverage="-fsanitize=fuzzer-no-link -fsanitize-coverage-allowlist=$root/fuzz/coverage_allowlist.txt"
coverage+=" -fsanitize-coverage-ignorelist=$root/fuzz/coverage_ignorelist.txt"
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DDT510_TESTS=OFF -DDT510_FUZZ=ON -DDT510_SANITIZE=address,undefined \
  "-DCMAKE_CXX_FLAGS=$coverage" >/dev/null
cmake --build "$build" --target "dt510_fuzz_$fuzzer"
mkdir -p "$corpus" "$build/logs"
logs=$build/logs

# Every job fuzzes the shared corpus; libFuzzer writes job n's output to fuzz-n.log in the
# current folder and shows it when the job ends. A job that failed fails the run.
fuzz() {
  rm -f "$logs"/fuzz-*.log
  local status=0
  (cd "$logs" && "$build/fuzz/dt510_fuzz_$fuzzer" -jobs="$jobs" -workers="$jobs" -max_len=1024 \
    -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$build/" "$@" \
    "$corpus" "$seeds") || status=$?
  local runs=0
  for log in "$logs"/fuzz-*.log; do
    local n
    n=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    runs=$((runs + ${n:-0}))
  done
  executions=$((executions + runs))
  return "$status"
}

executions=0
start=$(date +%s)
fuzz -max_total_time="$seconds" "$@"
# Then on until `min_runs` executions if the time was not enough.
if [[ $executions -lt $min_runs ]]; then
  fuzz -runs=$(((min_runs - executions + jobs - 1) / jobs)) "$@"
fi
echo "fuzz $fuzzer: executions $executions on $jobs cores in $(($(date +%s) - start)) s," \
  "corpus $(find "$corpus" -type f | wc -l) inputs"

#!/usr/bin/env bash
# Builds a fuzzer with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) and runs
# it from its seeds on JOBS cores at once (every core unless JOBS is set).
# Usage: fuzz/run.sh NAME [SECONDS] [extra libFuzzer options]
#   NAME                                the fuzzer: run, record, printable, command_line,
#                                       group_file (fuzz/CMakeLists.txt)
#   fuzz/run.sh run                     60 s on every core
#   JOBS=1 fuzz/run.sh record 30        one core for 30 s
#   MIN_RUNS=10000000 fuzz/run.sh run   then on until ten million executions in all
# Seeds are in fuzz/corpus/NAME (they stay as they are); new inputs go to build-fuzz/corpus/NAME,
# each job's log to build-fuzz/logs/NAME; a finding is written as build-fuzz/NAME-crash-* and
# the run fails. The last line gives the executions and the edges covered.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
name=${1:?usage: fuzz/run.sh NAME [SECONDS] [libFuzzer options]}
seconds=${2:-60}
shift $(($# < 2 ? $# : 2))
build=$root/build-fuzz
jobs=${JOBS:-$(nproc)}
min_runs=${MIN_RUNS:-0}
coverage="-fsanitize=fuzzer-no-link -fsanitize-coverage-allowlist=$root/fuzz/coverage_allowlist.txt"
coverage+=" -fsanitize-coverage-ignorelist=$root/fuzz/coverage_ignorelist.txt"
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DDT510_TESTS=OFF -DDT510_FUZZ=ON -DDT510_SANITIZE=address,undefined -DDT510_SUB_BUILDS=OFF \
  "-DDT510_WERROR=${DT510_WERROR:-OFF}" "-DCMAKE_CXX_FLAGS=$coverage" >/dev/null
cmake --build "$build" --target "dt510_fuzz_$name"
corpus=$build/corpus/$name
logs=$build/logs/$name
mkdir -p "$corpus" "$logs"

# Every job fuzzes the shared corpus; libFuzzer writes job n's output to fuzz-n.log in the
# current folder and shows it when the job ends. A job that failed fails the run.
fuzz() {
  rm -f "$logs"/fuzz-*.log
  local status=0
  (cd "$logs" && "$build/fuzz/dt510_fuzz_$name" -jobs="$jobs" -workers="$jobs" -max_len=1024 \
    -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$build/$name-" "$@" \
    "$corpus" "$root/fuzz/corpus/$name") || status=$?
  local runs=0 log n c
  for log in "$logs"/fuzz-*.log; do
    n=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    runs=$((runs + ${n:-0}))
    c=$(sed -n 's/.* cov: \([0-9]*\) .*/\1/p' "$log" | tail -1)
    covered=$((${c:-0} > covered ? ${c:-0} : covered))
    n=$(sed -n 's/^INFO: Loaded 1 modules *(\([0-9]*\) inline 8-bit counters).*/\1/p' "$log" |
      head -1)
    edges=${n:-$edges}
  done
  executions=$((executions + runs))
  return "$status"
}

executions=0 covered=0 edges=0
start=$(date +%s)
fuzz -max_total_time="$seconds" "$@"
# Then on until `min_runs` executions if the time was not enough.
if [[ $executions -lt $min_runs ]]; then
  fuzz -runs=$(((min_runs - executions + jobs - 1) / jobs)) "$@"
fi
echo "fuzz $name: executions $executions on $jobs cores in $(($(date +%s) - start)) s," \
  "edges covered $covered of $edges, corpus $(find "$corpus" -type f | wc -l) inputs"

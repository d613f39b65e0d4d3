#!/usr/bin/env bash
# Times dt510.exe under Wine against dt510-meter on a pty, next to the Linux dt510 on the same
# pty, in rounds of each in turn: median wall time above the 500 ms wait and CPU time, Wine's
# own start-up and exit (dt510.exe --version), and dt510.exe's own part: a run less the
# round's --version.
# Usage: bench/wine_run.sh [BUILD_DIR] [ROUNDS]     (default build-bench, 31 rounds)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
runs=${2:-31}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDT510_TESTS=ON -DDT510_BENCH=ON \
  >/dev/null
cmake --build "$build" --target wine_run_bench >/dev/null
"$build/tests/windows/wine_run_bench" "$runs"

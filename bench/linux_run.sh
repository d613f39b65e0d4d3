#!/usr/bin/env bash
# Times dt510 runs against dt510-meter on a pty beside runs of a bare C master doing the same
# wire job: median time over the 500 ms wait, CPU time and peak RSS of each, and their ratio.
# Usage: bench/linux_run.sh [BUILD_DIR] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
runs=${2:-21}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDT510_TESTS=ON >/dev/null
cmake --build "$build" --target dt510-pty-test dt510-meter >/dev/null
g++ -O2 -std=c++20 -Wall -Wextra -Werror bench/linux_run.cpp -o "$build/linux_run_bench"
# Static, as dt510 is: neither pays for the dynamic loader.
gcc -O2 -static -Wall -Wextra -Werror bench/bare_master.c -o "$build/bare_master"
"$build/linux_run_bench" "$build/tests/linux/dt510-pty-test" "$build/bare_master" \
  "$build/src/tools/dt510-meter/dt510-meter" "$build/tests/linux/com1" "$runs"

#!/usr/bin/env bash
# Times dt510 (the test build, whose port is a pty in the build tree), a bare C master doing
# the same wire job and, where it is installed, mbpoll (Debian's package mbpoll), in rounds of
# each in turn, against pymodbus's slaves on ptys: Modbus ASCII for dt510 and the bare master,
# RTU for mbpoll. Prints the figures as a table and whether dt510 meets its aims.
# Usage: bench/linux_run.sh [BUILD_DIR] [ROUNDS]     (default build-bench, 31 rounds)
# Needs socat, python3-pymodbus and python3-serial-asyncio (scripts/install-deps.sh), and
# strace for the system calls.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
rounds=${2:-31}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDT510_TESTS=ON >/dev/null
cmake --build "$build" --target dt510-pty-test >/dev/null
g++ -O2 -std=c++20 -Wall -Wextra -Werror bench/linux_run.cpp -o "$build/linux_run_bench"
# Static, as dt510 is: neither pays for the dynamic loader.
gcc -O2 -static -Wall -Wextra -Werror bench/bare_master.c -o "$build/bare_master"

# The path that the test build's dt510 opens; the bare master opens it too.
pty=$(cd "$build" && pwd)/tests/linux/com1
work=$(mktemp -d /tmp/dt510-linux-run.XXXXXX)
pids=()
finish() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -f "$pty"
  rm -rf "$work"
}
trap finish EXIT

appears() {
  for _ in $(seq 200); do [ -e "$1" ] && return 0; sleep 0.05; done
  echo "$1 did not appear" >&2
  return 1
}
ready() {
  for _ in $(seq 400); do grep -q '^ready' "$1" 2>/dev/null && return 0; sleep 0.05; done
  echo "a pymodbus slave did not start: $(cat "${1%.out}.err")" >&2
  return 1
}

values=(1234 -100 0 32767 -32768 200)
# Each pair of ptys joined by socat: the master's end, and the slave's.
socat pty,raw,echo=0,link="$pty" pty,raw,echo=0,link="$work/ascii" 2>"$work/socat-ascii.err" &
pids+=($!)
appears "$pty" && appears "$work/ascii"
tests/linux/pymodbus_slave.py ascii "$work/ascii" 1 100 "${values[@]}" \
  >"$work/ascii.out" 2>"$work/ascii.err" &
pids+=($!)
ready "$work/ascii.out"

mbpoll=()
if command -v mbpoll >/dev/null; then
  socat pty,raw,echo=0,link="$work/rtu-master" pty,raw,echo=0,link="$work/rtu" \
    2>"$work/socat-rtu.err" &
  pids+=($!)
  appears "$work/rtu-master" && appears "$work/rtu"
  tests/linux/pymodbus_slave.py rtu "$work/rtu" 1 100 "${values[@]}" >"$work/rtu.out" \
    2>"$work/rtu.err" &
  pids+=($!)
  ready "$work/rtu.out"
  mbpoll=("$(command -v mbpoll)" "$work/rtu-master")
else
  echo "no mbpoll (apt-get install mbpoll): dt510 and the bare master only" >&2
fi

"$build/linux_run_bench" "$rounds" "$build/tests/linux/dt510-pty-test" "$build/bare_master" \
  "$pty" "${mbpoll[@]}"

#!/bin/bash
# The 500 ms wait of DT510.COM on QEMU's 8254 (TCG), by the host's clock: QEMU's trace stamps
# every port write of the guest with the host's time, from the request's last character put
# into the UART's transmit register to the first port write after the wait (ComClose switching
# the UART's interrupt off). Between the two lie the wait, the drain of the ring and the
# response's echo line, which the loader passes to a debug console at once.
#
#   bench/dos_qemu_wait.sh [BUILD-DIR] [RUNS]      (default: build/ci, 20 runs in one boot)
#
# Needs the build's DT510.COM, dt510-meter and the QEMU loader (the dt510_qemu_loader target).
set -eu
src=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$src/build/ci}" && pwd)
runs=${2:-20}
command -v qemu-system-x86_64 >/dev/null || { echo "no qemu-system-x86_64" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$src/tests/dos_qemu/run_qemu.sh" "$(command -v qemu-system-x86_64)" \
  "$build/tests/dos_qemu/LOADER.BIN" "$build/src/platform/dos/DT510.COM" \
  "$build/src/tools/dt510-meter/dt510-meter" "$work/out" --runs "$runs" \
  --values 1234,-100,0,32767,-32768,200 >"$work/run.log" || {
  cat "$work/run.log" >&2
  exit 1
}

# One wait per run: the last THR write (offset 0 with the divisor latch off) before the write
# of 00h to the interrupt enable register.
awk '
  function stamp(line) { sub(/^[0-9]*@/, "", line); sub(/:.*/, "", line); return line + 0 }
  /:serial_write / {
    address = $4; value = $6
    if (address == "0x03") dlab = value ~ /^0x[89a-f]/
    if (address == "0x00" && !dlab) last_send = stamp($0)
    if (address == "0x01" && value == "0x00" && last_send) {
      printf "%.3f\n", (stamp($0) - last_send) * 1000
      last_send = 0
    }
  }' "$work/out.trace" | sort -n >"$work/waits"
count=$(wc -l <"$work/waits")
[ "$count" -eq "$runs" ] || { echo "$count waits found for $runs runs" >&2; exit 1; }
awk -v n="$count" '
  { w[NR] = $1; sum += $1 }
  END {
    printf "DT510.COM in QEMU (TCG), wait of 500 ms by the host clock, %d runs in one boot:\n", n
    printf "  median %.2f ms, min %.2f ms, max %.2f ms, mean %.2f ms\n",
           w[int((n + 1) / 2)], w[1], w[n], sum / n
  }' "$work/waits"

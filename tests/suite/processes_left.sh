#!/usr/bin/env bash
# Fails when a process that the tests of the build trees under BUILD started is still running:
# a program of the build tree (dt510, dt510-meter, probes), or one that names a path in it on
# its command line (QEMU, DOSBox, socat) or in WINEPREFIX (Wine's programs and its server).
# Each one found is named, then ended by its pid. Processes that are just ending get a few
# seconds first.
# Usage: processes_left.sh BUILD STAGE
set -euo pipefail
[[ -d $1 ]] || exit 0
build=$(cd "$1" && pwd)/
stage=$2

# "PID COMMAND" of each such process, zombies left out.
left() {
  {
    find /proc/[0-9]*/exe -maxdepth 0 -lname "$build*" 2>/dev/null || true
    grep -l -a -F -- "$build" /proc/[0-9]*/cmdline 2>/dev/null || true
    grep -l -a -z -- "^WINEPREFIX=$build" /proc/[0-9]*/environ 2>/dev/null || true
  } | sed -n 's|^/proc/\([0-9]*\)/.*|\1|p' | sort -u | while read -r pid; do
    [[ $pid != "$$" ]] || continue
    local state command
    state=$(sed -n 's/^State:[[:space:]]*\(.\).*/\1/p' "/proc/$pid/status" 2>/dev/null) || continue
    [[ -n $state && $state != Z ]] || continue
    command=$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null) || continue
    echo "$pid $command"
  done
}

for _ in $(seq 10); do
  found=$(left)
  [[ -n $found ]] || exit 0
  sleep 0.5
done
echo "processes left running after $stage:" >&2
echo "$found" >&2
while read -r pid _; do kill -KILL "$pid" 2>/dev/null || true; done <<<"$found"
exit 1

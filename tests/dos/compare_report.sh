#!/bin/bash
# One scenario, two programs, one report: DT510.COM under an emulator and the Linux dt510 each
# read dt510-meter with the same options, and their reports and exit statuses must be
# identical. The DOS report must also be the independent oracle's for what the meter sent,
# since a fault of the core shows in both programs alike.
#
#   compare_report.sh DT510-METER LINUX-DT510 PTY-PATH ORACLE-CHECK RUNNER... -- \
#                     [--memory enough|short] [dt510-meter options...]
#
# RUNNER... runs DT510.COM once when DT510-METER, an output file and the options after "--"
# are added to it (run_dosbox.sh DOSBOX DT510.COM, or the QEMU runner with its loader); it
# exits 77 (skipped) when its emulator is missing, and so does this script. LINUX-DT510 is a
# Linux dt510 built with COM1 on PTY-PATH; ORACLE-CHECK is dt510-dos-oracle-check; --memory
# goes to the runner alone.
set -u
meter=$1 linux_dt510=$2 pty=$3 oracle_check=$4
shift 4
runner=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do
  runner+=("$1")
  shift
done
shift
memory=()
if [ "${1:-}" = --memory ]; then
  memory=("$1" "$2")
  shift 2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/dt510-compare.XXXXXX")
meter_pid=
cleanup() {
  [ -n "$meter_pid" ] && kill "$meter_pid" 2>/dev/null && wait "$meter_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "compare_report: $*" >&2; exit 1; }

"${runner[@]}" "$meter" "$work/dos.txt" "${memory[@]}" "$@" || exit $?

# The Linux report, with the meter on the pty that the reference build opens as COM1.
rm -f "$pty"
"$meter" --pty "$pty" --timeout 30 "$@" >"$work/meter.out" 2>"$work/meter.err" &
meter_pid=$!
for _ in $(seq 100); do
  grep -q '^dt510-meter: ready' "$work/meter.out" && break
  kill -0 "$meter_pid" 2>/dev/null || break
  sleep 0.05
done
grep -q '^dt510-meter: ready' "$work/meter.out" || fail "dt510-meter --pty: $(cat "$work/meter.err")"
timeout 30 "$linux_dt510" >"$work/linux.txt"
echo $? >"$work/linux.txt.status"
kill "$meter_pid" 2>/dev/null
wait "$meter_pid" 2>/dev/null
meter_pid=

if ! cmp -s "$work/linux.txt" "$work/dos.txt"; then
  echo "The reports differ (Linux first, DOS second; ^M is CR):"
  diff -u <(cat -A "$work/linux.txt") <(cat -A "$work/dos.txt")
  exit 1
fi
if ! cmp -s "$work/linux.txt.status" "$work/dos.txt.status"; then
  fail "exit status: Linux $(cat "$work/linux.txt.status"), DOS $(cat "$work/dos.txt.status")"
fi
[ -s "$work/dos.txt" ] || fail "both reports are empty"
echo "identical reports ($(wc -l <"$work/dos.txt") lines), exit status $(cat "$work/dos.txt.status")"
cat "$work/dos.txt"
[ "$(cat "$work/dos.txt.status")" = 0 ] || fail "a complete run ends with status 0"
"$oracle_check" "$work/dos.txt" "$@"

#!/bin/bash
# One scenario, two programs, one report: DT510.COM in DOSBox and the Linux dt510 each read
# dt510-meter with the same options, and their reports and exit statuses must be identical.
# The DOS report must also be the independent oracle's for what the meter sent, since a fault
# of the core shows in both programs alike.
#
#   compare_report.sh DOSBOX DT510.COM DT510-METER LINUX-DT510 PTY-PATH ORACLE-CHECK \
#                     [--memory enough|short] [dt510-meter options...]
#
# LINUX-DT510 is a Linux dt510 built with COM1 on PTY-PATH; ORACLE-CHECK is
# dt510-dos-oracle-check; --memory goes to run_dosbox.sh. Exits 77 (skipped) without DOSBox.
set -u
dosbox=$1 com=$2 meter=$3 linux_dt510=$4 pty=$5 oracle_check=$6
shift 6
memory=()
if [ "${1:-}" = --memory ]; then
  memory=("$1" "$2")
  shift 2
fi
here=$(dirname "$0")

if [ -z "$dosbox" ] || ! command -v "$dosbox" >/dev/null; then
  echo "DOSBox is not installed: skipped"
  exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/dt510-compare.XXXXXX")
meter_pid=
cleanup() {
  [ -n "$meter_pid" ] && kill "$meter_pid" 2>/dev/null && wait "$meter_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "compare_report: $*" >&2; exit 1; }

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

"$here/run_dosbox.sh" "$dosbox" "$com" "$meter" "$work/dos.txt" "${memory[@]}" "$@" || exit 1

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

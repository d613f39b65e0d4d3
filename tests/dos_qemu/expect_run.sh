#!/bin/bash
# A run under the loader in QEMU that must end with one status, write one thing on handle 1 and
# one line or nothing on handle 2, and, when it met a critical error, answer it as expected.
#
#   expect_run.sh DT510-METER ORACLE-CHECK STATUS OUTPUT ERROR-LINE ANSWER RUNNER... -- \
#                 [runner options...] -- [dt510-meter options...]
#
# OUTPUT is empty, banner (the report's first three lines), report (the oracle's report for
# the meter options) or twice (that report two times over). ERROR-LINE is handle 2's one line
# without its CR LF, or - for nothing. ANSWER is the hex byte that the
# program's INT 24h handler must give, or - when no critical error is asked for. RUNNER... is
# run_qemu.sh with its QEMU, loader and program; it exits 77 without QEMU, and so does this.
set -u
meter=$1 oracle_check=$2 status=$3 output=$4 error_line=$5 answer=$6
shift 6
runner=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do
  runner+=("$1")
  shift
done
shift
runner_options=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do
  runner_options+=("$1")
  shift
done
shift

work=$(mktemp -d "${TMPDIR:-/tmp}/dt510-qemu-run.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "expect_run: $*" >&2; exit 1; }
out=$work/out.txt

"${runner[@]}" "$meter" "$out" "${runner_options[@]}" "$@" || exit $?

echo "status $(cat "$out.status"), $(wc -c <"$out") bytes on handle 1, $(wc -c <"$out.stderr") on handle 2:"
cat "$out"
[ "$(cat "$out.status")" = "$status" ] || fail "status $(cat "$out.status"), expected $status"
if [ "$error_line" = - ]; then
  [ ! -s "$out.stderr" ] || fail "the program wrote to handle 2: $(cat -A "$out.stderr")"
else
  printf '%s\r\n' "$error_line" | cmp -s - "$out.stderr" ||
    fail "handle 2 is not the line '$error_line': $(cat -A "$out.stderr")"
fi

case $output in
  empty)
    [ ! -s "$out" ] || fail "the program wrote to handle 1" ;;
  banner)
    printf '%s\r\n' "Get measured data from old DATCON DT510 power meter device:" \
      "- RS-232:   COM1, 9600 bps, 7E1" \
      "- ModBUS:   SlaveID: 1, Holding registers: 100-105" >"$work/banner.txt"
    cmp "$work/banner.txt" "$out" || fail "handle 1 is not the banner alone" ;;
  report)
    "$oracle_check" "$out" "$@" || fail "the report is not the oracle's" ;;
  twice)
    size=$(wc -c <"$out")
    head -c $((size / 2)) "$out" >"$work/first.txt"
    tail -c $((size / 2)) "$out" >"$work/second.txt"
    cmp "$work/first.txt" "$work/second.txt" || fail "the two runs' reports differ"
    "$oracle_check" "$work/first.txt" "$@" || fail "the first run's report is not the oracle's" ;;
  *)
    fail "bad OUTPUT $output" ;;
esac

critical=$(sed -n 's/^critical ah [0-9A-F]* al \([0-9A-F]*\)$/\1/p' "$out.notes")
if [ "$answer" = - ]; then
  [ -z "$critical" ] || fail "a critical error was met: $critical"
else
  [ "$critical" = "$answer" ] || fail "INT 24h answered '$critical', expected $answer"
fi

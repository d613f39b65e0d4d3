#!/bin/bash
# A DOS program in DOSBox against dt510-meter that must end with one exit status and write
# nothing: DT510.COM refused too little memory, or a probe found what it checks for.
#
#   expect_status.sh DOSBOX PROGRAM.COM DT510-METER STATUS [--memory enough|short] \
#                    [dt510-meter options...]                       (exits 77 without DOSBox)
set -u
dosbox=$1 com=$2 meter=$3 expected=$4
shift 4
if [ -z "$dosbox" ] || ! command -v "$dosbox" >/dev/null; then
  echo "DOSBox is not installed: skipped"
  exit 77
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/dt510-status.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "expect_status: $*" >&2; exit 1; }

"$(dirname "$0")/run_dosbox.sh" "$dosbox" "$com" "$meter" "$work/out.txt" "$@" || exit 1
status=$(cat "$work/out.txt.status")
echo "status $status, $(wc -c <"$work/out.txt") bytes written"
cat "$work/out.txt"
[ "$status" = "$expected" ] || fail "status $status, expected $expected"
[ ! -s "$work/out.txt" ] || fail "the program wrote to the console"

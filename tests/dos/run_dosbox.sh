#!/bin/bash
# Runs DT510.COM (or a probe program) once in headless DOSBox with COM1 connected to
# dt510-meter over loopback TCP. Writes the report (as DOS wrote it, CR LF included) to OUT and
# the exit status to OUT.status.
#
#   run_dosbox.sh DOSBOX PROGRAM.COM DT510-METER OUT [--memory enough|short] \
#                 [dt510-meter options...]
#
# --memory leaves the program, through LOADFIX, a block just large enough for what it needs
# (enough) or up to 1 KiB less (short); the need is read from PROGRAM.COM.elf.
#
# DOSBox connects its null modem once, when it starts, and never retries: the meter must
# already listen. Exits 77 (skipped) without DOSBox.
set -u
dosbox=$1 com=$2 meter=$3 out=$4
shift 4
memory=
if [ "${1:-}" = --memory ]; then
  memory=$2
  shift 2
fi
. "$(dirname "$0")/dosbox_lib.sh"
. "$(dirname "$0")/meter_lib.sh"
if [ -z "$dosbox" ] || ! command -v "$dosbox" >/dev/null; then
  echo "DOSBox is not installed: skipped"
  exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/dt510-dosbox.XXXXXX")
meter_pid=
cleanup() {
  stop_meter
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "run_dosbox: $*" >&2; exit 1; }

mkdir -p "$work/c"
cp "$com" "$work/c/DT510.COM" || fail "no $com"
start_meter "$meter" "$work" "$@" || exit 1

loadfix=
if [ -n "$memory" ]; then
  kib=$(loadfix_kib "$com.elf" "$memory") || fail "no memory need for --memory $memory"
  loadfix="LOADFIX -$kib"
  echo "run_dosbox: $loadfix"
fi
{
  echo '@ECHO OFF'
  [ -n "$loadfix" ] && echo "$loadfix"
  echo 'DT510 > OUT.TXT'
  errorlevel_lines STATUS.TXT S
} >"$work/c/RUN.BAT"
dosbox_session "$dosbox" "$work" "$meter_port" || exit 1
[ -f "$work/c/OUT.TXT" ] || fail "no report: $(tail -5 "$work/dosbox.log")"
status=$(read_status "$work/c/STATUS.TXT")
[ -n "$status" ] || fail "no status file"
cp "$work/c/OUT.TXT" "$out"
echo "$status" >"$out.status"

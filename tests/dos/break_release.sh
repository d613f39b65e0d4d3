#!/bin/bash
# A break while the port is open: BRKPROBE.COM must end with status 130 and leave vector 0Ch as
# it found it and IRQ 4 masked, as IRQSTATE.COM reads them before and after it.
#
#   break_release.sh DOSBOX BRKPROBE.COM IRQSTATE.COM         (exits 77 without DOSBox)
set -u
dosbox=$1 probe=$2 state=$3
. "$(dirname "$0")/dosbox_lib.sh"
if [ -z "$dosbox" ] || ! command -v "$dosbox" >/dev/null; then
  echo "DOSBox is not installed: skipped"
  exit 77
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/dt510-break.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "break_release: $*" >&2; exit 1; }

mkdir -p "$work/c"
cp "$probe" "$work/c/BRKPROBE.COM" && cp "$state" "$work/c/IRQSTATE.COM" || fail "no probes"
{
  echo '@ECHO OFF'
  echo 'IRQSTATE > BEFORE.TXT'
  echo 'BRKPROBE'
  errorlevel_lines STATUS.TXT S
  echo 'IRQSTATE > AFTER.TXT'
} >"$work/c/RUN.BAT"
dosbox_session "$dosbox" "$work" dummy || exit 1

before=$(tr -d '\r' <"$work/c/BEFORE.TXT" 2>/dev/null)
after=$(tr -d '\r' <"$work/c/AFTER.TXT" 2>/dev/null)
status=$(read_status "$work/c/STATUS.TXT")
echo "before: $before"
echo "after:  $after"
echo "status: $status"
[ -n "$before" ] && [ -n "$after" ] || fail "IRQSTATE did not run"
[ "$status" = 130 ] || fail "status $status, expected 130"
[ "${before% mask *}" = "${after% mask *}" ] || fail "vector 0Ch was not put back"
mask=${after##* mask }
(( (mask & 16) != 0 )) || fail "IRQ 4 left unmasked (mask $mask)"

#!/bin/bash
# DT510.COM in DOSBox where it must refuse to run: it ends with STATUS, writes nothing to
# standard output, and its one line reaches the console through standard error, which '>' does
# not redirect (read back from the text screen by SCRDUMP.COM).
#
#   expect_error_line.sh DOSBOX DT510.COM SCRDUMP.COM STATUS LINE (disabled | short)
#
# disabled: DOSBox without COM1 (serial1=disabled). short: COM1 present, LOADFIX leaves less
# memory than DT510.COM needs. Exits 77 (skipped) without DOSBox.
set -u
dosbox=$1 com=$2 dump=$3 expected=$4 line=$5 case=$6
if [ -z "$dosbox" ] || ! command -v "$dosbox" >/dev/null; then
  echo "DOSBox is not installed: skipped"
  exit 77
fi
. "$(dirname "$0")/dosbox_lib.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/dt510-error-line.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "expect_error_line: $*" >&2; exit 1; }

mkdir -p "$work/c"
cp "$com" "$work/c/DT510.COM" && cp "$dump" "$work/c/SCRDUMP.COM" || fail "no programs"
serial=dummy loadfix=
case $case in
  disabled) serial=disabled ;;
  short) loadfix="LOADFIX -$(loadfix_kib "$com.elf" short)" || fail "no memory need" ;;
  *) fail "unknown case $case" ;;
esac
{
  echo '@ECHO OFF'
  echo 'CLS'
  [ -n "$loadfix" ] && echo "$loadfix"
  echo 'DT510 > OUT.TXT'
  errorlevel_lines STATUS.TXT S
  echo 'SCRDUMP'
} >"$work/c/RUN.BAT"
dosbox_session "$dosbox" "$work" "$serial" || exit 1
status=$(read_status "$work/c/STATUS.TXT")
[ -f "$work/c/SCREEN.TXT" ] || fail "no screen dump"
# Every other byte of the screen is a character; 80 to a row.
screen=$(od -An -v -tu1 -w2 "$work/c/SCREEN.TXT" | awk '{ printf "%c", $1 }' | fold -w 80 |
  sed 's/ *$//')
echo "status $status, $(wc -c <"$work/c/OUT.TXT") bytes on stdout; the screen:"
printf '%s\n' "$screen" | sed '/^$/d'
[ "$status" = "$expected" ] || fail "status $status, expected $expected"
[ ! -s "$work/c/OUT.TXT" ] || fail "the program wrote to standard output"
[ "$(printf '%s\n' "$screen" | grep -cxF -- "$line")" = 1 ] || fail "the screen lacks: $line"

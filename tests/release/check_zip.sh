#!/usr/bin/env bash
# Checks a release zip of scripts/release.sh: what it holds, or its program run.
#
#   check_zip.sh contents ZIP MACHINE VERSION LICENSE
#       exactly the machine's three files; the README and the licence (the project's LICENSE)
#       with CR LF line ends and nothing else; the program of the machine's own format
#   check_zip.sh wine ZIP VERSION WORK WINE-RUNNER
#       the zip's dt510.exe --version under Wine (WINE-RUNNER: wine_fenced_run, or empty)
#   check_zip.sh dosbox ZIP WORK DOSBOX COMPARE-REPORT METER LINUX-DT510 PTY ORACLE RUN-DOSBOX \
#                [dt510-meter options...]
#       the zip's DT510.COM in DOSBox against the meter, compared with the Linux dt510 and the
#       oracle: tests/dos/compare_report.sh with tests/dos/run_dosbox.sh as its runner
#
# Exits 77 (skipped) when release_files made no such zip or a tool is missing.
set -euo pipefail
mode=$1 zip=$2
shift 2
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
skip() {
  echo "skipped: $*"
  exit 77
}
[ -f "$zip" ] || skip "release_files made no $(basename "$zip") (its output names the missing compiler)"
command -v unzip >/dev/null || skip "unzip is not installed"

# Every line of FILE ends in CR LF, and it holds only printable ASCII besides.
crlf_text() {
  local file=$1
  [ -s "$file" ] || fail "$(basename "$file") is empty"
  [ "$(tail -c 2 "$file" | od -An -tx1 | tr -d ' ')" = 0d0a ] ||
    fail "$(basename "$file") does not end with CR LF"
  if LC_ALL=C grep -q -e $'[^\r]$' -e '^$' "$file" || LC_ALL=C grep -q $'\r.' "$file"; then
    fail "$(basename "$file") has a line not ended by CR LF"
  fi
  LC_ALL=C grep -q $'[^\t\r -~]' "$file" && fail "$(basename "$file") holds a byte beyond ASCII"
  return 0
}

# The little-endian number of LENGTH bytes at OFFSET of FILE.
le() { od -An -tu"$3" -j "$2" -N "$3" --endian=little "$1" | tr -d ' '; }

case $mode in
contents)
  machine=$1 version=$2 license=$3
  case $machine in
  win64) want=$'LICENSE\nREADME.txt\ndt510.exe' readme=README.txt ;;
  dos) want=$'DT510.COM\nLICENSE\nREADME.TXT' readme=README.TXT ;;
  *) fail "no machine $machine" ;;
  esac
  names=$(unzip -Z1 "$zip" | LC_ALL=C sort)
  [ "$names" = "$want" ] || fail "$(basename "$zip") holds:"$'\n'"$names"
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  unzip -q "$zip" -d "$work"
  crlf_text "$work/$readme"
  head -n 1 "$work/$readme" | grep -q " $version " || fail "$readme's first line lacks $version"
  cmp -s "$work/LICENSE" <(sed 's/$/\r/' "$license") || fail "LICENSE is not the project's in CR LF"
  case $machine in
  win64)
    exe=$work/dt510.exe
    [ "$(head -c 2 "$exe")" = MZ ] || fail "dt510.exe has no MZ header"
    pe=$(le "$exe" 60 4)
    [ "$(od -An -c -j "$pe" -N 4 "$exe" | tr -d ' ')" = 'PE\0\0' ] || fail "dt510.exe is no PE file"
    [ "$(le "$exe" $((pe + 4)) 2)" = $((0x8664)) ] || fail "dt510.exe is not for x86-64"
    ;;
  dos)
    for name in $names; do
      [[ $name =~ ^[A-Z0-9_-]{1,8}(\.[A-Z0-9_-]{1,3})?$ ]] || fail "$name is no 8.3 DOS name"
    done
    size=$(stat -c %s "$work/DT510.COM")
    # A .COM program is loaded at 0100h of one 64 KiB segment.
    [ "$size" -gt 0 ] && [ "$size" -le $((0x10000 - 0x100)) ] || fail "DT510.COM: $size bytes"
    ;;
  esac
  echo "$(basename "$zip"): $(tr '\n' ' ' <<<"$names")checked"
  ;;
wine)
  version=$1 work=$2 runner=$3
  [ -n "$runner" ] || skip "wine64 is not installed: the zip's dt510.exe is not run"
  rm -rf "$work" && mkdir -p "$work"
  unzip -q "$zip" dt510.exe -d "$work"
  status=0
  out=$("$runner" "$work/dt510.exe" --version) || status=$?
  [ "$status" = 0 ] || fail "dt510.exe --version ended with $status"
  [ "$out" = "dt510 $version"$'\r' ] || fail "dt510.exe --version printed: $(cat -A <<<"$out")"
  echo "the zip's dt510.exe --version under Wine: dt510 $version"
  ;;
dosbox)
  work=$1 dosbox=$2 compare=$3 meter=$4 linux_dt510=$5 pty=$6 oracle=$7 run_dosbox=$8
  shift 8
  [ -n "$dosbox" ] || skip "DOSBox is not installed: the zip's DT510.COM is not run"
  rm -rf "$work" && mkdir -p "$work"
  unzip -q "$zip" DT510.COM -d "$work"
  exec "$compare" "$meter" "$linux_dt510" "$pty" "$oracle" "$run_dosbox" "$dosbox" \
    "$work/DT510.COM" -- "$@"
  ;;
*) fail "no mode $mode" ;;
esac

#!/bin/bash
# Runs DT510.COM once in headless DOSBox with COM1 connected to dt510-meter over loopback TCP.
# Writes the report (as DOS wrote it, CR LF included) to OUT and the exit status to OUT.status.
#
#   run_dosbox.sh DOSBOX DT510.COM DT510-METER OUT [dt510-meter options...]
#
# DOSBox connects its null modem once, when it starts, and never retries: the meter must
# already listen. DOSBox itself exits 0 whatever the program did, so the status is read back
# inside DOS with IF ERRORLEVEL into a file.
set -u
dosbox=$1 com=$2 meter=$3 out=$4
shift 4

work=$(mktemp -d "${TMPDIR:-/tmp}/dt510-dosbox.XXXXXX")
meter_pid=
cleanup() {
  [ -n "$meter_pid" ] && kill "$meter_pid" 2>/dev/null && wait "$meter_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "run_dosbox: $*" >&2; exit 1; }

mkdir -p "$work/c" "$work/home"
cp "$com" "$work/c/DT510.COM" || fail "no $com"

"$meter" --tcp 127.0.0.1:0 --timeout 60 "$@" >"$work/meter.out" 2>"$work/meter.err" &
meter_pid=$!
port=
for _ in $(seq 100); do
  port=$(sed -n 's/^dt510-meter: ready on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$work/meter.out")
  [ -n "$port" ] && break
  kill -0 "$meter_pid" 2>/dev/null || break
  sleep 0.05
done
[ -n "$port" ] || fail "dt510-meter did not get ready: $(cat "$work/meter.err")"

# The status, exactly: the first IF ERRORLEVEL from 255 down that holds names it.
{
  echo '@ECHO OFF'
  echo 'DT510 > OUT.TXT'
  for ((n = 255; n >= 0; n--)); do echo "IF ERRORLEVEL $n GOTO S$n"; done
  for ((n = 255; n >= 0; n--)); do printf ':S%d\nECHO S%d> STATUS.TXT\nGOTO END\n' "$n" "$n"; done
  echo ':END'
} | sed 's/$/\r/' >"$work/c/RUN.BAT"

cat >"$work/dosbox.conf" <<CONF
[sdl]
output=surface
[dosbox]
machine=svga_s3
memsize=4
[cpu]
core=normal
cputype=386
cycles=fixed 10000
[mixer]
nosound=true
[speaker]
pcspeaker=false
tandy=off
[sblaster]
sbtype=none
[gus]
gus=false
[midi]
mpu401=none
[joystick]
joysticktype=none
[serial]
serial1=nullmodem server:127.0.0.1 port:$port transparent:1
serial2=disabled
serial3=disabled
serial4=disabled
[dos]
xms=false
ems=false
umb=false
[autoexec]
mount c "$work/c"
c:
call RUN.BAT
exit
CONF

HOME="$work/home" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
  timeout 60 "$dosbox" -conf "$work/dosbox.conf" -noconsole -exit >"$work/dosbox.log" 2>&1
rc=$?
[ $rc -eq 0 ] || fail "dosbox ended with $rc: $(tail -5 "$work/dosbox.log")"
grep -q "Connection failed" "$work/dosbox.log" && fail "DOSBox could not reach dt510-meter"
[ -f "$work/c/OUT.TXT" ] || fail "no report: $(tail -5 "$work/dosbox.log")"
status=$(tr -dc 'S0-9' <"$work/c/STATUS.TXT" 2>/dev/null | sed -n 's/^S\([0-9]*\)$/\1/p')
[ -n "$status" ] || fail "no status file"
cp "$work/c/OUT.TXT" "$out"
echo "$status" >"$out.status"

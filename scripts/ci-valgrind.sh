#!/usr/bin/env bash
# valgrind memcheck, with descriptor tracking, over one run of dt510 (built for a pty in the
# build tree) on each way it can end: a normal run against dt510-meter, a console that fails
# (a full disk before the port is opened, a closed pipe while it is open), a missing device,
# and SIGTERM during the wait. Each must be free of memcheck errors and leave open only the
# three standard descriptors.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/valgrind
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  "-DDT510_WERROR=${DT510_WERROR:-OFF}" >/dev/null
cmake --build "$build" -j "$(nproc)" --target dt510-pty-test dt510-meter
program=$build/tests/linux/dt510-pty-test
meter_bin=$build/src/tools/dt510-meter/dt510-meter
pty=$build/tests/linux/com1
logs=$build/valgrind-logs
rm -rf "$logs" && mkdir -p "$logs"
failures=0
meter_pid=

stop_meter() {
  if [[ -n $meter_pid ]]; then
    kill -TERM "$meter_pid" 2>/dev/null || true
    wait "$meter_pid" 2>/dev/null || true
    meter_pid=
  fi
}
trap stop_meter EXIT

start_meter() {
  "$meter_bin" --pty "$pty" --verbose --timeout 120 "$@" 2>"$logs/meter.err" &
  meter_pid=$!
  for _ in $(seq 100); do [[ -e $pty ]] && return; sleep 0.1; done
  echo "dt510-meter did not come up" >&2
  exit 1
}

vg=(valgrind --tool=memcheck --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite
  --track-fds=yes)
memcheck() { "${vg[@]}" --log-file="$logs/$1.log" "$program"; }

# Descriptors the run opened itself and left open at exit, by the stack that opened them. The
# signal wake pipe and the delay timer live as long as the process, by design; the tty must be
# closed.
own_open_fds() {
  awk '/Open file descriptor/ {fd = $0; getline; if ($0 !~ /inherited from parent/) {
         stack = $0; getline; stack = stack $0; getline; stack = stack $0
         if (stack !~ /InstallSignals|DelayTimer/) print fd } }' "$1"
}

# name, expected status, status: no memcheck error, no descriptor of its own left open.
verdict() {
  local name=$1 want=$2 got=$3 log=$logs/$1.log
  local errors leaked
  errors=$(sed -n 's/.*ERROR SUMMARY: \([0-9]*\) errors.*/\1/p' "$log" | tail -1)
  leaked=$(own_open_fds "$log")
  if [[ $got == "$want" && $errors == 0 && -z $leaked ]]; then
    echo "valgrind $name: status $got, memcheck errors 0, descriptors left open 0: clean"
  else
    echo "valgrind $name: status $got (want $want), memcheck errors ${errors:-?}" >&2
    [[ -z $leaked ]] || echo "$leaked" >&2
    failures=$((failures + 1))
  fi
}

start_meter --values 1234,-100,0,32767,-32768,200
code=0 && memcheck normal >"$logs/normal.out" || code=$?
verdict normal 0 $code
grep -q '^- response: :01030C04D2FF9C00007FFF800000C8B9' "$logs/normal.out" || {
  echo "valgrind normal: the report lacks the worked example's response" >&2
  failures=$((failures + 1))
}

code=0 && memcheck console-full >/dev/full || code=$?
verdict console-full 1 $code

# The reader takes the banner and the request line, then goes: the response line fails.
stop_meter
start_meter --scenario silent
{ code=0 && memcheck console-closed || code=$?; echo $code >"$logs/console-closed.status"; } |
  { for _ in 1 2 3 4; do IFS= read -r _; done; }
verdict console-closed 1 "$(cat "$logs/console-closed.status")"

# SIGTERM once the meter has taken the request, that is during the 500 ms wait.
: >"$logs/meter.err"
"${vg[@]}" --log-file="$logs/signal.log" "$program" >/dev/null &
run_pid=$!
for _ in $(seq 200); do grep -q ' rx ' "$logs/meter.err" && break; sleep 0.05; done
kill -TERM "$run_pid"
code=0 && wait "$run_pid" || code=$?
verdict signal 143 $code

stop_meter
code=0 && memcheck device-missing >/dev/null 2>"$logs/device-missing.err" || code=$?
verdict device-missing 2 $code

exit $((failures > 0))

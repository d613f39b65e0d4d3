# Shared by the scripts that run a DOS program against dt510-meter (sourced).

# start_meter METER WORK [dt510-meter options...]: dt510-meter on a loopback TCP port that the
# system picks, logging to WORK/meter.out and WORK/meter.err. Sets meter_pid and meter_port in
# this shell (never call it in a $(...) subshell: a trap could not end the meter). Fails when
# the meter does not get ready.
start_meter() {
  local meter=$1 work=$2
  shift 2
  "$meter" --tcp 127.0.0.1:0 --timeout 60 "$@" >"$work/meter.out" 2>"$work/meter.err" &
  meter_pid=$!
  meter_port=
  for _ in $(seq 100); do
    meter_port=$(sed -n 's/^dt510-meter: ready on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$work/meter.out")
    [ -n "$meter_port" ] && return 0
    kill -0 "$meter_pid" 2>/dev/null || break
    sleep 0.05
  done
  echo "dt510-meter did not get ready: $(cat "$work/meter.err")" >&2
  return 1
}

# stop_meter: ends the meter that start_meter started, if it still runs.
stop_meter() {
  if [ -n "${meter_pid:-}" ]; then
    kill "$meter_pid" 2>/dev/null
    wait "$meter_pid" 2>/dev/null
  fi
  meter_pid=
}

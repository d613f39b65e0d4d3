#!/usr/bin/env bash
# Passes when the tests run fenced (fence.sh): no serial device of this machine is a character
# device here. Only stat is used; nothing is opened. Skips (77) when the suite was not started
# through the fence, or the machine has no namespace for it.
set -u
case ${DT510_FENCE:-} in
  up) ;;
  unavailable)
    echo "skipped: no namespace for the fence on this machine"
    exit 77
    ;;
  *)
    echo "skipped: not run through scripts/test-all.sh, which fences the tests"
    exit 77
    ;;
esac
shopt -s nullglob
open_devices=0
for device in /dev/ttyS* /dev/ttyUSB* /dev/ttyACM* /dev/ttyAMA*; do
  if [[ -c $device ]]; then
    echo "$device is a character device: the fence is down" >&2
    open_devices=$((open_devices + 1))
  fi
done
[[ $open_devices == 0 ]] || exit 1
echo "fence up: every serial device of this machine is an empty file here"

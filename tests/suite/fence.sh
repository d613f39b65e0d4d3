#!/usr/bin/env bash
# Runs COMMAND fenced off from this machine's serial devices: in a mount namespace of its own,
# every /dev/ttyS*, ttyUSB*, ttyACM* and ttyAMA* is covered by an empty regular file, so that a
# program that opens one by mistake (Wine links COM ports to /dev/ttyS0 by itself) meets a file
# that is not a tty. The mounts exist only inside the namespace; the devices are never opened.
# As root a plain mount namespace; otherwise, where the kernel allows it, one owned by a user
# namespace, in which COMMAND runs again as the calling user. DT510_FENCE tells the tests what
# to expect: "up", or "unavailable" when no namespace can be had.
# Usage: fence.sh COMMAND [ARGS...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [[ ${1:-} == --inside ]]; then
  empty=$2 uid=$3 gid=$4
  shift 4
  shopt -s nullglob
  for device in /dev/ttyS* /dev/ttyUSB* /dev/ttyACM* /dev/ttyAMA*; do
    mount --bind "$empty" "$device"
  done
  export DT510_FENCE=up
  if [[ $uid == 0 ]]; then exec "$@"; fi
  # Back to the calling user, in the same mount namespace.
  exec unshare --user --map-user="$uid" --map-group="$gid" -- "$@"
fi

empty=$(mktemp /tmp/dt510-fence.XXXXXX)
chmod 644 "$empty"
trap 'rm -f "$empty"' EXIT
if [[ $(id -u) == 0 ]]; then
  unshare --mount --propagation private -- "$here/fence.sh" --inside "$empty" 0 0 "$@"
elif unshare --map-root-user --mount true 2>/dev/null; then
  unshare --map-root-user --mount --propagation private -- \
    "$here/fence.sh" --inside "$empty" "$(id -u)" "$(id -g)" "$@"
else
  echo "fence.sh: no user namespace can be had here: the tests run without the fence" >&2
  DT510_FENCE=unavailable "$@"
fi

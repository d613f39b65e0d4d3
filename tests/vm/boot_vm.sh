#!/usr/bin/env bash
# Boots a Linux guest under QEMU (TCG) with the package's dt510 and runs the guest's cases on
# its real 8250 serial driver. The guest's ttyS0 and ttyS2 are wired to two dt510-meter
# servers on loopback TCP; its console is ttyS1 on our stdout. Each result file of the guest
# lands in RESULTS for the case checks; without a kernel or QEMU the file RESULTS/skipped
# says why and the status is 77.
# Usage: boot_vm.sh WORK DEB PROBE METER INIT RESULTS VALUES1 VALUES2
set -euo pipefail
work=$1 deb=$2 probe=$3 meter=$4 init=$5 results=$6 values1=$7 values2=$8
source "$(dirname "$0")/guest_lib.sh"

rm -rf "$results"
mkdir -p "$results" "$work"

kernel=$(ls /boot/vmlinuz-* 2>/dev/null | sort -V | tail -n 1 || true)
[ -n "$kernel" ] || skip "no kernel in /boot (install linux-image-amd64)"
[ -r "$kernel" ] || skip "$kernel is not readable"
qemu=$(command -v qemu-system-x86_64 || true)
[ -n "$qemu" ] || skip "qemu-system-x86_64 is missing (install qemu-system-x86)"
busybox=$(command -v busybox || true)
file -L "$busybox" 2>/dev/null | grep -q 'statically linked' ||
  skip "no static busybox (install busybox-static)"
command -v cpio >/dev/null || skip "cpio is missing"
[ -r "$deb" ] || skip "no package at $deb (dpkg-deb or man missing: the package case made none)"

# The initramfs: busybox, the package's dt510 with the shared libraries it needs, the probe.
root=$work/root
rm -rf "$root" "$work/package"
mkdir -p "$root"/{bin,usr/bin,proc,sys,dev,r,tmp}
dpkg-deb -x "$deb" "$work/package"
cp "$work/package/usr/bin/dt510" "$root/usr/bin/dt510"
for lib in $(ldd "$root/usr/bin/dt510" | grep -o '/[^ ]*'); do
  mkdir -p "$root$(dirname "$lib")"
  cp -L "$lib" "$root$lib"
done
cp "$busybox" "$root/bin/busybox"
ln -s busybox "$root/bin/sh"
cp "$probe" "$root/probe"
cp "$init" "$root/init"
chmod 755 "$root/init" "$root/probe"
(cd "$root" && find . | cpio -o -H newc -R 0:0 --quiet) >"$work/initramfs.cpio"

# The meters first: QEMU connects to them as a client.
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
# Run in this shell, not in $(...): the pid must reach the trap's list. The meter's port is
# left in `port`.
start_meter() {
  local name=$1 values=$2
  "$meter" --tcp 127.0.0.1:0 --values "$values" --verbose --timeout 600 \
    >"$work/$name.out" 2>"$work/$name.log" &
  pids+=($!)
  for _ in $(seq 100); do
    if grep -q '^dt510-meter: ready on ' "$work/$name.out"; then
      port=$(sed -n 's/^dt510-meter: ready on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$work/$name.out")
      return
    fi
    sleep 0.1
  done
  echo "dt510-meter did not start: $(cat "$work/$name.log")" >&2
  exit 1
}
start_meter meter1 "$values1"
port1=$port
start_meter meter2 "$values2"
port2=$port

# In the background and waited for, so that a signal to this script reaches the trap, which
# ends QEMU (timeout hands the signal on) with the meters.
timeout 300 "$qemu" -accel tcg -m 256M -nodefaults -no-user-config -display none -no-reboot \
  -kernel "$kernel" -initrd "$work/initramfs.cpio" \
  -append "console=ttyS1 quiet panic=-1" \
  -chardev socket,id=meter,host=127.0.0.1,port="$port1" -serial chardev:meter \
  -serial stdio \
  -chardev socket,id=meter2,host=127.0.0.1,port="$port2" -serial chardev:meter2 \
  </dev/null >"$work/console.raw" &
pids+=($!)
wait $!
guest_results "$work/console.raw" "$results"
cp "$work/meter1.log" "$results/meter1.log"
cp "$work/meter2.log" "$results/meter2.log"
echo "guest cases done: $(ls "$results" | wc -l) result files"

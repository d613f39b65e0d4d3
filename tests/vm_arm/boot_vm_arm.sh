#!/usr/bin/env bash
# Boots an arm64 Linux guest on QEMU's virt board (TCG) with the release's static arm64 dt510
# and runs it on the guest's PL011 driver (ttyAMA0), wired to dt510-meter on loopback TCP; the
# guest's console is a PCI 16550 on our stdout. QEMU traces every write to its PL011's
# registers into RESULTS/pl011.trace; each result file of the guest lands in RESULTS too.
# Without the guest's kernel and busybox, QEMU or the tarball, RESULTS/skipped says why and
# the status is 77.
# Usage: boot_vm_arm.sh WORK TARBALL METER INIT RESULTS VALUES GUEST
#   GUEST: the folder with the guest's vmlinuz and static busybox (scripts/install-deps.sh)
set -euo pipefail
work=$1 tarball=$2 meter=$3 init=$4 results=$5 values=$6 guest=$7
source "$(dirname "$0")/../vm/guest_lib.sh"

rm -rf "$results"
mkdir -p "$results" "$work"
[ -s "$guest/vmlinuz" ] && [ -s "$guest/busybox" ] ||
  skip "no arm64 kernel and busybox in $guest (scripts/install-deps.sh unpacks them)"
qemu=$(command -v qemu-system-aarch64 || true)
[ -n "$qemu" ] || skip "qemu-system-aarch64 is missing (install qemu-system-arm)"
command -v cpio >/dev/null || skip "cpio is missing"
[ -r "$tarball" ] || skip "no $tarball (release_files made none: no aarch64 cross compiler)"

# The initramfs: busybox, the tarball's dt510, the cases.
root=$work/root
rm -rf "$root"
mkdir -p "$root"/{bin,usr/bin,proc,sys,dev,r}
tar -xzf "$tarball" -O --wildcards '*/dt510' >"$root/usr/bin/dt510"
cp "$guest/busybox" "$root/bin/busybox"
ln -s busybox "$root/bin/sh"
cp "$init" "$root/init"
chmod 755 "$root/init" "$root/usr/bin/dt510"
(cd "$root" && find . | cpio -o -H newc -R 0:0 --quiet) >"$work/initramfs.cpio"

# The meter first: QEMU connects to it as a client.
meter_pid=
qemu_pid=
cleanup() {
  for pid in $qemu_pid $meter_pid; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
"$meter" --tcp 127.0.0.1:0 --values "$values" --verbose --timeout 600 \
  >"$work/meter.out" 2>"$work/meter.log" &
meter_pid=$!
port=
for _ in $(seq 100); do
  port=$(sed -n 's/^dt510-meter: ready on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$work/meter.out")
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "dt510-meter did not start: $(cat "$work/meter.log")" >&2; exit 1; }

# In the background and waited for, so that a signal to this script reaches the trap.
timeout 300 "$qemu" -M virt -cpu cortex-a53 -accel tcg -m 256M -nodefaults -no-user-config \
  -display none -no-reboot -kernel "$guest/vmlinuz" -initrd "$work/initramfs.cpio" \
  -append "console=ttyS0 quiet panic=-1" \
  -chardev socket,id=meter,host=127.0.0.1,port="$port" -serial chardev:meter \
  -chardev stdio,id=console -device pci-serial,chardev=console \
  -trace pl011_write -D "$results/pl011.trace" </dev/null >"$work/console.raw" &
qemu_pid=$!
wait $qemu_pid
qemu_pid=
guest_results "$work/console.raw" "$results"
cp "$work/meter.log" "$results/meter.log"
echo "guest cases done: $(ls "$results" | wc -l) result files"

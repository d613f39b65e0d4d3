#!/usr/bin/env bash
# Installs what dt510 needs to build and to run every test, on Debian 12 (run as root).
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
packages=(
  build-essential cmake ninja-build g++ g++-12-multilib
  libgtest-dev libgmock-dev libbenchmark-dev
  clang clang-14 libclang-rt-14-dev valgrind
  dosbox socat python3-pymodbus python3-serial python3-serial-asyncio
  dpkg-dev lintian man-db bsdextrautils unzip file systemd
  qemu-system-x86 linux-image-amd64 busybox-static cpio
  wine64 g++-mingw-w64-x86-64
  # The cross compilers conflict with the unversioned g++-multilib, not with g++-12-multilib.
  g++-aarch64-linux-gnu g++-arm-linux-gnueabihf qemu-user-static qemu-system-arm
  jq python3-jinja2 python3-yaml strace
)
update=0
# The arm64 guest's kernel and busybox come from Debian's arm64 packages.
if ! dpkg --print-foreign-architectures | grep -qx arm64; then
  dpkg --add-architecture arm64
  update=1
fi
if ! dpkg -s "${packages[@]}" >/dev/null 2>&1; then
  update=1
fi
if [ "$update" = 1 ]; then
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${packages[@]}"
fi

# The arm64 guest of tests/vm_arm: its kernel and a static busybox, unpacked from the packages
# (not installed: they are another machine's).
guest=/var/cache/dt510/arm64-guest
if [ ! -s "$guest/vmlinuz" ] || [ ! -s "$guest/busybox" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  kernel=$(apt-cache depends linux-image-arm64:arm64 | sed -n 's/^  Depends: \(linux-image-[0-9].*\)$/\1/p')
  chown _apt "$work" 2>/dev/null || true
  (cd "$work" && apt-get download -qq "$kernel" busybox-static:arm64)
  for deb in "$work"/*.deb; do dpkg-deb -x "$deb" "$work/root"; done
  mkdir -p "$guest"
  cp "$(ls "$work"/root/boot/vmlinuz-* | head -n 1)" "$guest/vmlinuz"
  cp "$work/root/bin/busybox" "$guest/busybox"
fi

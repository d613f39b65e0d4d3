#!/usr/bin/env bash
# Installs what dt510 needs to build and to run every test, on Debian 12 (run as root).
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
packages=(
  build-essential cmake ninja-build g++ g++-multilib
  libgtest-dev libgmock-dev libbenchmark-dev
  clang clang-14 libclang-rt-14-dev valgrind
  dosbox socat python3-pymodbus python3-serial python3-serial-asyncio
  dpkg-dev lintian man-db bsdextrautils unzip
  qemu-system-x86 linux-image-amd64 busybox-static cpio
  wine64 g++-mingw-w64-x86-64
  jq python3-jinja2 python3-yaml systemd
)
if ! dpkg -s "${packages[@]}" >/dev/null 2>&1; then
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${packages[@]}"
fi

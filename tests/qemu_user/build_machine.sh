#!/usr/bin/env bash
# Configures and builds the cross tree of one machine for the qemu-user cases: its dt510 wired
# into TREE (tests/qemu_user/target), its dt510-meter and dt510-sim, linked statically.
# Usage: build_machine.sh SOURCE TREE TOOLCHAIN WERROR
# JOBS=n builds with n jobs (default: every core).
set -euo pipefail
source=$1 tree=$2 toolchain=$3 werror=$4
cmake -S "$source" -B "$tree" -G Ninja "-DCMAKE_TOOLCHAIN_FILE=$toolchain" \
  -DCMAKE_BUILD_TYPE=Release -DDT510_TESTS=ON -DCMAKE_EXE_LINKER_FLAGS=-static \
  "-DDT510_WERROR=$werror" >/dev/null
cmake --build "$tree" -j "${JOBS:-$(nproc)}" --target dt510-qemu-test dt510-meter dt510-sim

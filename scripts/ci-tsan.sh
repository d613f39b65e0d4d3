#!/usr/bin/env bash
# ThreadSanitizer build of the Linux platform: a flood of a million bytes through the receive
# ring (the reception thread against the main flow's reader), then the pty end-to-end tests.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/tsan
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDT510_SANITIZE=thread \
  -DDT510_SUB_BUILDS=OFF "-DDT510_WERROR=${DT510_WERROR:-OFF}"
cmake --build "$build" -j "$(nproc)"
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
"$build"/tests/linux_flood/ring_flood_test 1000000
ctest --test-dir "$build" --output-on-failure -L linux

#!/usr/bin/env bash
# ThreadSanitizer build of the Linux platform: a flood of a million bytes from a writer thread
# through a pty into the receive ring, then the pty end-to-end tests. The program has one flow;
# what ThreadSanitizer watches there is that its signal handlers make no call that is not
# async-signal-safe.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/tsan
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDT510_SANITIZE=thread \
  -DDT510_SUB_BUILDS=OFF "-DDT510_WERROR=${DT510_WERROR:-OFF}"
cmake --build "$build" -j "$(nproc)"
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
"$build"/tests/linux_flood/ring_flood_test 1000000
# ThreadSanitizer's run-time writes a file of its own before main (its read-only shadow,
# tsan.rodata.PID in the temporary folder), which a `ulimit -f 0` case turns into SIGXFSZ before
# the program can ignore it: those cases run in the other builds only.
ctest --test-dir "$build" --output-on-failure -L linux \
  -E 'ReportOverTheFileSizeLimit|ToolsCommandLine.AnswersThatCannotBeWritten'

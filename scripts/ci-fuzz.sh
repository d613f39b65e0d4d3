#!/usr/bin/env bash
# CI: the run fuzzer for 60 s on every core from its seed corpus (clang, libFuzzer, ASan,
# UBSan), the group file reader's for 10 s, then the full soak of 200 000 random runs against
# the oracle. Each prints its counts.
set -euo pipefail
cd "$(dirname "$0")/.."
fuzz/run.sh "${FUZZ_SECONDS:-60}"
FUZZER=group_file fuzz/run.sh 10
cmake -S . -B build/soak -G Ninja -DCMAKE_BUILD_TYPE=Release -DDT510_TESTS=ON
cmake --build build/soak --target dt510_soak
build/soak/tests/soak/dt510_soak 200000 510

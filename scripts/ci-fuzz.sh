#!/usr/bin/env bash
# CI: each fuzzer for its short time on every core from its seeds (clang, libFuzzer, ASan,
# UBSan), then the full soak of 200 000 random runs against the oracle, in the -O3 GCC build
# (scripts/ci-compilers.sh). Each prints its counts.
set -euo pipefail
cd "$(dirname "$0")/.."
# Each fuzzer (fuzz/CMakeLists.txt) and its seconds; FUZZ_SECONDS=n gives every one n.
fuzzers=(
  "run 60"
  "record 30"
  "printable 10"
  "command_line 20"
  "group_file 10"
)
for fuzzer in "${fuzzers[@]}"; do
  read -r name seconds <<<"$fuzzer"
  fuzz/run.sh "$name" "${FUZZ_SECONDS:-$seconds}"
done
build=build/o3-gcc
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDT510_TESTS=ON \
  -DDT510_SUB_BUILDS=OFF "-DDT510_WERROR=${DT510_WERROR:-OFF}" >/dev/null
cmake --build "$build" --target dt510_soak
"$build"/tests/soak/dt510_soak 200000 510

#!/usr/bin/env bash
# Builds dt510 and runs every test: the plain build, then the sanitizer builds.
set -euo pipefail
cd "$(dirname "$0")/.."
# Every stage runs fenced off from this machine's serial devices: there, each one is an empty
# file (tests/suite/fence.sh).
if [[ -z ${DT510_FENCE:-} ]]; then exec tests/suite/fence.sh scripts/test-all.sh "$@"; fi
jobs=$(nproc)
# Warnings are errors in every build of this run, the scripts' and the release case's too; an
# owner's build only shows them (DT510_WERROR is off by default).
export DT510_WERROR=ON

stage() {
  # No process of the stage before may outlive it.
  [[ -z ${current_stage:-} ]] || tests/suite/processes_left.sh build "$current_stage"
  current_stage=$*
  printf '\n== %s\n' "$*"
}

stage "the fence"
code=0 && tests/suite/fence_check.sh || code=$?
[[ $code == 0 || $code == 77 ]]

stage "format, and the size of each function (a report)"
scripts/ci-style.sh

stage "build and test"
cmake -S . -B build/ci -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDT510_WERROR=ON
cmake --build build/ci -j "$jobs"
ctest --test-dir build/ci --output-on-failure -j "$jobs"

stage "AddressSanitizer and UndefinedBehaviorSanitizer, with the C++ library's assertions"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDT510_SANITIZE=address,undefined \
  -DDT510_SUB_BUILDS=OFF -DDT510_WERROR=ON
cmake --build build/asan -j "$jobs"
# DT510.COM and dt510.exe are the same in both builds: their DOSBox, QEMU and Wine cases run
# once, in the plain build, which also makes dt510.exe (a sub-build).
ctest --test-dir build/asan --output-on-failure -j "$jobs" -LE 'dosbox|qemu-dos|wine'

stage "-O3 builds of the tree with its tests, by GCC and by clang"
scripts/ci-compilers.sh

stage "ThreadSanitizer: the receive ring flood, the signal handlers in the pty end-to-end cases"
scripts/ci-tsan.sh

stage "valgrind memcheck over every way a run ends"
scripts/ci-valgrind.sh

stage "every fuzzer for its short time, and the 200 000-run soak against the oracle"
scripts/ci-fuzz.sh

stage "coverage of lines and branches per folder, native and under Wine (a report)"
scripts/ci-coverage.sh
tests/suite/processes_left.sh build "$current_stage"

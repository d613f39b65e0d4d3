#!/usr/bin/env bash
# CI: the native tree with its tests built at -O3 (Release) by GCC and by clang, so that an
# owner's build with either compiler and the optimiser's own warnings succeeds. A build only:
# the suites run in the other stages. DT510.COM and dt510.exe keep their own compilers:
# dt510.exe's sub-build is left out (DT510_SUB_BUILDS=OFF), and a clang build leaves DT510.COM
# out. The GCC build is also the soak's (scripts/ci-fuzz.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
for compiler in gcc clang; do
  build=build/o3-$compiler
  if [[ $compiler == gcc ]]; then cxx=g++; else cxx=clang++; fi
  CXX=$cxx cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDT510_TESTS=ON \
    -DDT510_SUB_BUILDS=OFF "-DDT510_WERROR=${DT510_WERROR:-OFF}" >/dev/null
  cmake --build "$build" -j "$(nproc)"
done

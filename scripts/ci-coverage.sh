#!/usr/bin/env bash
# CI, a report that never fails the run: line and branch coverage per folder of src/ from a
# build with gcov's counts (build/coverage, Debug; dt510.exe's sub-build is Release). The
# native suites run first, then the Wine cases, whose dt510.exe writes its counts through
# Wine into the sub-build's folder; each host's table comes from its own compiler's gcov.
# DOSBox, QEMU and the packages are left out: their programs are built without counts.
# A case that fails here is named, not fatal: the stages before are the ones that judge.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/coverage
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDT510_COVERAGE=ON \
  "-DDT510_WERROR=${DT510_WERROR:-OFF}" >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
find "$build" -name '*.gcda' -delete
# The cases that run dt510 as another user (nobody, through setpriv) write their counts too:
# the folders of the counts are open to every user, and each count file is made so. Else
# gcov's "Cannot open", which GCOV_ERROR_FILE does not take, ends up on that run's stderr.
find "$build" -name '*.gcno' -printf '%h\n' | sort -u | xargs chmod o+w
umask 000
# gcov's messages of runs that cannot write their counts (a file size limit), kept off the
# cases' stderr.
export GCOV_ERROR_FILE=$PWD/$build/gcov-errors.log
: >"$GCOV_ERROR_FILE"

# suite NAME CTEST-OPTIONS...: runs the cases, naming those that failed.
suite() {
  local name=$1
  shift
  ctest --test-dir "$build" -j "$(nproc)" "$@" >"$build/ctest-$name.log" 2>&1 ||
    echo "coverage: cases that failed in the $name suites (see $build/ctest-$name.log):" \
      "$(sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (Failed)$/\1/p' "$build/ctest-$name.log" |
        tr '\n' ' ')"
}
suite native -LE 'dosbox|qemu-dos|qemu-user|wine|vm|release|package'
echo "== coverage of the native programs and tests, gcov (GCC)"
scripts/coverage_report.py "$build" . gcov --skip "$build/windows"
if [[ -d $build/windows ]] && command -v x86_64-w64-mingw32-gcov >/dev/null; then
  suite wine -L wine
  echo "== coverage of dt510.exe under Wine, gcov (mingw-w64)"
  scripts/coverage_report.py "$build/windows" . x86_64-w64-mingw32-gcov
fi

#!/usr/bin/env bash
# Makes the release files from a build of their own: the Debian package, the Windows zip and
# the DOS zip, each named with the version and the machine, e.g. dt510_1.0.0_amd64.deb,
# dt510-1.0.0-win64.zip and dt510-1.0.0-dos.zip.
# Usage: scripts/release.sh [--partial] [OUT]
#   OUT        where the files go (default build/release); the build is OUT/build
#   --partial  make what this machine can and name what it cannot, instead of failing when
#              the Windows or the DOS program was not built (the tests use it)
# JOBS=n builds with n jobs (default: every core).
#
# The package is built as Debian builds its packages: with the flags of dpkg-buildflags and
# every hardening feature (stack protector, fortified functions, format checks, PIE, full
# RELRO), linked against the system's shared libraries. dt510.exe and DT510.COM keep their own
# flags: a static Windows program and a real-mode DOS program.
set -euo pipefail
partial=0
if [ "${1:-}" = --partial ]; then
  partial=1
  shift
fi
cd "$(dirname "$0")/.."
out=$(mkdir -p "${1:-build/release}" && cd "${1:-build/release}" && pwd)
build=$out/build
jobs=${JOBS:-$(nproc)}

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
# CMake reads no CPPFLAGS: the preprocessor's flags go with the compiler's.
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDT510_TESTS=OFF \
  -DDT510_STATIC=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=ON "-DCMAKE_CXX_FLAGS=$cxxflags" \
  "-DCMAKE_EXE_LINKER_FLAGS=$ldflags" >/dev/null
cmake --build "$build" -j "$jobs" >/dev/null

config=$build/CPackConfig.cmake
setting() { sed -n "s/^set($1 \"\(.*\)\")\$/\1/p" "$config"; }
version=$(setting CPACK_PACKAGE_VERSION)
zips=$(setting CPACK_DT510_ZIPS | tr ';' ' ')

rm -f "$out"/dt510_*.deb "$out"/dt510-*.zip "$build"/dt510_*.deb "$build"/dt510-*.zip
(cd "$build" && cpack -G DEB >/dev/null)
[ -n "$zips" ] && (cd "$build" && cpack -G ZIP >/dev/null)
mv "$build"/dt510_"$version"_*.deb "$out"/
for zip in $zips; do mv "$build/dt510-$version-$zip.zip" "$out"/; done

missing=()
[[ " $zips " == *" win64 "* ]] ||
  missing+=("dt510-$version-win64.zip: no dt510.exe, the build found no x86_64-w64-mingw32-g++-posix (g++-mingw-w64-x86-64)")
[[ " $zips " == *" dos "* ]] ||
  missing+=("dt510-$version-dos.zip: no DT510.COM, the build found no -m16 toolchain (g++-multilib)")
ls -1 "$out"/dt510_*.deb "$out"/dt510-*.zip
if [ ${#missing[@]} -gt 0 ]; then
  printf 'not made: %s\n' "${missing[@]}" >&2
  [ "$partial" = 1 ] || exit 1
fi

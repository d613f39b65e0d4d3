#!/usr/bin/env bash
# Makes the release files, each named with the version and the machine, from builds of their
# own:
#   dt510_1.0.0_amd64.deb, dt510_1.0.0_arm64.deb, dt510_1.0.0_armhf.deb  Debian packages
#   dt510-1.0.0-linux-x86_64.tar.gz, -linux-aarch64.tar.gz, -linux-armhf.tar.gz
#       static programs for any Linux distribution and for containers
#   dt510-1.0.0-win64.zip, dt510-1.0.0-dos.zip
# Usage: scripts/release.sh [--partial] [OUT]
#   OUT        where the files go (default build/release); the builds are OUT/build*
#   --partial  make what this machine can and name what it cannot, instead of failing when a
#              cross compiler is missing or the Windows or the DOS program was not built (the
#              tests use it)
# JOBS=n builds with n jobs (default: every core); DT510_WERROR=ON makes warnings errors, as
# the project's own test run does.
#
# The packages are built as Debian builds its packages: with the flags of dpkg-buildflags for
# their architecture and every hardening feature (stack protector, fortified functions, format
# checks, PIE, full RELRO), linked against the system's shared libraries. The arm64 and armhf
# packages are cross-built; dpkg-shlibdeps cannot look up those machines' libraries here, so
# their C++ run-time is linked in and their one dependency, the C library, is stated from the
# symbol versions the programs use. Each carries the DT510.COM of the amd64 build. The
# tarballs' programs are linked statically and stripped. dt510.exe and DT510.COM keep their own
# flags: a static Windows program and a real-mode DOS program.
set -euo pipefail
partial=0
if [ "${1:-}" = --partial ]; then
  partial=1
  shift
fi
cd "$(dirname "$0")/.."
source=$(pwd)
out=$(mkdir -p "${1:-build/release}" && cd "${1:-build/release}" && pwd)
build=$out/build
jobs=${JOBS:-$(nproc)}
missing=()

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
# flags ARCH: the compiler's and the linker's flags of dpkg-buildflags for the Debian
# architecture ARCH, in `cxxflags` and `ldflags`. CMake reads no CPPFLAGS: the preprocessor's
# flags go with the compiler's.
flags() {
  cxxflags="$(DEB_HOST_ARCH=$1 dpkg-buildflags --get CPPFLAGS) $(DEB_HOST_ARCH=$1 dpkg-buildflags --get CXXFLAGS)"
  ldflags=$(DEB_HOST_ARCH=$1 dpkg-buildflags --get LDFLAGS)
}
# configure DIR [cmake options...]: a release build without tests in DIR, built.
configure() {
  local dir=$1
  shift
  cmake -S "$source" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDT510_TESTS=OFF \
    "-DDT510_WERROR=${DT510_WERROR:-OFF}" "$@" >/dev/null
  cmake --build "$dir" -j "$jobs" >/dev/null
}

flags amd64
configure "$build" -DDT510_STATIC=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=ON \
  "-DCMAKE_CXX_FLAGS=$cxxflags" "-DCMAKE_EXE_LINKER_FLAGS=$ldflags"

config=$build/CPackConfig.cmake
setting() { sed -n "s/^set($1 \"\(.*\)\")\$/\1/p" "$config"; }
version=$(setting CPACK_PACKAGE_VERSION)
zips=$(setting CPACK_DT510_ZIPS | tr ';' ' ')
com=$build/src/platform/dos/DT510.COM

rm -f "$out"/dt510_*.deb "$out"/dt510-*.zip "$out"/dt510-*.tar.gz "$build"/dt510_*.deb \
  "$build"/dt510-*.zip
(cd "$build" && cpack -G DEB >/dev/null)
[ -n "$zips" ] && (cd "$build" && cpack -G ZIP >/dev/null)
mv "$build"/dt510_"$version"_*.deb "$out"/
for zip in $zips; do mv "$build/dt510-$version-$zip.zip" "$out"/; done
[[ " $zips " == *" win64 "* ]] ||
  missing+=("dt510-$version-win64.zip: no dt510.exe, the build found no x86_64-w64-mingw32-g++-posix (g++-mingw-w64-x86-64)")
[[ " $zips " == *" dos "* ]] ||
  missing+=("dt510-$version-dos.zip: no DT510.COM, the build found no -m16 toolchain (g++-12-multilib)")

# The newest version of the C library among the symbols that the programs in DIR/bin use.
libc_floor() {
  readelf -V --wide "$1"/* | grep -o 'GLIBC_[0-9.]*' | sed 's/GLIBC_//' | sort -V | tail -n 1
}

# cross_deb ARCH TRIPLET: the package of the Debian architecture ARCH, cross-built.
cross_deb() {
  local arch=$1 triplet=$2 dir=$build-$1
  if ! command -v "$triplet-g++" >/dev/null; then
    missing+=("dt510_${version}_$arch.deb: no $triplet-g++ (g++-$triplet)")
    return
  fi
  flags "$arch"
  local dos=()
  [ -f "$com" ] && dos=("-DDT510_DOS_COM=$com")
  configure "$dir" "-DCMAKE_TOOLCHAIN_FILE=$source/cmake/$triplet.cmake" -DDT510_STATIC=OFF \
    -DCMAKE_POSITION_INDEPENDENT_CODE=ON "-DCMAKE_CXX_FLAGS=$cxxflags" \
    "-DCMAKE_EXE_LINKER_FLAGS=$ldflags -static-libstdc++ -static-libgcc" "${dos[@]}"
  rm -f "$dir"/dt510_*.deb
  local stage=$dir/stage
  rm -rf "$stage"
  cmake --install "$dir" --prefix "$stage" >/dev/null
  (cd "$dir" && cpack -G DEB -D "CPACK_DEBIAN_PACKAGE_DEPENDS=libc6 (>= $(libc_floor "$stage/bin"))" \
    >/dev/null)
  mv "$dir/dt510_${version}_$arch.deb" "$out"/
}
cross_deb arm64 aarch64-linux-gnu
cross_deb armhf arm-linux-gnueabihf

# tarball MACHINE TRIPLET: dt510-VERSION-linux-MACHINE.tar.gz, its programs linked statically:
# at its top the programs, man/man1 with their pages, the examples, README.md and LICENSE.
tarball() {
  local machine=$1 triplet=$2 dir=$build-static-$1
  local name=dt510-$version-linux-$machine
  if ! command -v "$triplet-g++" >/dev/null; then
    missing+=("$name.tar.gz: no $triplet-g++ (g++-$triplet)")
    return
  fi
  configure "$dir" "-DCMAKE_TOOLCHAIN_FILE=$source/cmake/$triplet.cmake" \
    -DCMAKE_EXE_LINKER_FLAGS=-static
  local stage=$dir/stage top=$dir/stage/$name
  rm -rf "$stage"
  cmake --install "$dir" --prefix "$stage/usr" --strip >/dev/null
  mkdir -p "$top/man"
  cp "$stage"/usr/bin/* "$top"/
  cp -r "$stage/usr/share/man/man1" "$top/man/"
  # The examples, as the package installs them.
  if [ -d "$stage/usr/share/doc/dt510/examples" ]; then
    cp -r "$stage/usr/share/doc/dt510/examples" "$top/"
  fi
  cp README.md LICENSE "$top"/
  tar -C "$stage" --sort=name --owner=0 --group=0 --numeric-owner -cf - "$name" |
    gzip -9n >"$out/$name.tar.gz"
}
tarball x86_64 x86_64-linux-gnu
tarball aarch64 aarch64-linux-gnu
tarball armhf arm-linux-gnueabihf

ls -1 "$out"/dt510_*.deb "$out"/dt510-*.tar.gz "$out"/dt510-*.zip
if [ ${#missing[@]} -gt 0 ]; then
  printf 'not made: %s\n' "${missing[@]}" >&2
  [ "$partial" = 1 ] || exit 1
fi

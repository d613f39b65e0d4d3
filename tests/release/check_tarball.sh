#!/usr/bin/env bash
# Checks a static tarball of scripts/release.sh: exactly the three programs, static, stripped
# and for the tarball's machine; their manual pages, the examples and README.md as the Debian
# package (PACKAGE-DEB) has them, and the project's LICENSE. Then the tarball's own programs
# run, a foreign machine's under qemu-user: dt510 --version, and dt510-sim's report equals the
# build's (SIM).
# Usage: check_tarball.sh TARBALL MACHINE VERSION PACKAGE-DEB SOURCE SIM WORK
# Exits 77 (skipped) when release_files made no such tarball.
set -euo pipefail
tarball=$1 machine=$2 version=$3 deb=$4 source=$5 sim=$6 work=$7
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
source "$(dirname "$0")/elf_lib.sh"
[ -f "$tarball" ] || {
  echo "skipped: release_files made no $(basename "$tarball") (its output names the missing compiler)"
  exit 77
}
[ -f "$deb" ] || fail "no $deb"

rm -rf "$work" && mkdir -p "$work/package"
tar -C "$work" -xzf "$tarball"
top=$work/dt510-$version-linux-$machine
[ -d "$top" ] || fail "$(basename "$tarball") has no folder $(basename "$top") at its top"
dpkg-deb -x "$deb" "$work/package"
doc=$work/package/usr/share/doc/dt510

# Every file, exactly: the examples are those of the package.
listing() { (cd "$1" && find . -type f | LC_ALL=C sort); }
want=$(
  printf '%s\n' ./dt510 ./dt510-meter ./dt510-sim ./LICENSE ./README.md
  (cd "$work/package/usr/share" && find man/man1 -type f -printf './%p\n')
  if [ -d "$doc/examples" ]; then (cd "$doc" && find examples -type f -printf './%p\n'); fi
)
want=$(LC_ALL=C sort <<<"$want")
got=$(listing "$top")
[ "$got" = "$want" ] || fail "file list differs:"$'\n'"$(diff <(echo "$want") <(echo "$got"))"

for tool in dt510 dt510-meter dt510-sim; do elf_check "$top/$tool" "$machine" static; done
cmp -s "$top/LICENSE" "$source/LICENSE" || fail "LICENSE is not the project's"
cmp -s "$top/README.md" "$source/README.md" || fail "README.md is not the project's"
for page in "$top"/man/man1/*; do
  cmp -s "$page" "$work/package/usr/share/${page#"$top"/}" || fail "$(basename "$page") differs"
done
if [ -d "$doc/examples" ]; then
  diff -r "$doc/examples" "$top/examples" >/dev/null || fail "the examples differ from the package's"
fi

case $machine in
x86_64) run=() ;;
aarch64) run=(qemu-aarch64-static) ;;
armhf) run=(qemu-arm-static) ;;
esac
if [ ${#run[@]} -gt 0 ] && ! command -v "${run[0]}" >/dev/null; then
  echo "${run[0]} is missing (qemu-user-static): the programs are not run"
else
  # The tarball's dt510 is an owner's, COM1 on /dev/ttyS0: --version opens no port, and COM1
  # leads into the build tree all the same.
  [ "$(DT510_COM1="$work/no-port" "${run[@]}" "$top/dt510" --version)" = "dt510 $version" ] ||
    fail "dt510 --version"
  "${run[@]}" "$top/dt510-sim" >"$work/sim.txt" || fail "dt510-sim ended with $?"
  "$sim" >"$work/sim.want"
  cmp -s "$work/sim.txt" "$work/sim.want" || fail "dt510-sim's report differs from the build's"
fi
echo "$(basename "$tarball"): $(wc -l <<<"$got") files checked"

#!/usr/bin/env bash
# Builds the Debian package as a packager would and checks what it holds.
# Usage: check_package.sh SOURCE BUILD GENERATOR CMAKE CPACK CXX VERSION DATE WITH_COM LINTIAN
set -euo pipefail
source_dir=$1 build=$2 generator=$3 cmake=$4 cpack=$5 cxx=$6 version=$7 date=$8 with_com=$9
lintian=${10}

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

"$cmake" -S "$source_dir" -B "$build" -G "$generator" -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_BUILD_TYPE=Release -DDT510_TESTS=OFF -DDT510_STATIC=OFF >/dev/null
"$cmake" --build "$build" -j 4 >/dev/null
rm -f "$build"/dt510_*.deb
(cd "$build" && "$cpack" -G DEB >/dev/null)

deb=$build/dt510_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $deb; found: $(ls "$build"/*.deb 2>/dev/null)"

# Every file, exactly.
expected=(
  ./usr/bin/dt510
  ./usr/bin/dt510-meter
  ./usr/bin/dt510-sim
  ./usr/share/doc/dt510/LICENSE
  ./usr/share/doc/dt510/README.md
  ./usr/share/doc/dt510/changelog.gz
  ./usr/share/doc/dt510/copyright
  ./usr/share/man/man1/dt510-meter.1.gz
  ./usr/share/man/man1/dt510-sim.1.gz
  ./usr/share/man/man1/dt510.1.gz
)
[ "$with_com" = 1 ] && expected+=(./usr/share/dt510/DT510.COM)
files=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sort)
want=$(printf '%s\n' "${expected[@]}" | sort)
[ "$files" = "$want" ] || fail "file list differs:"$'\n'"$(diff <(echo "$want") <(echo "$files"))"

# Control fields from the project.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = dt510 ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture"
[[ "$(field Depends)" == *libc6* ]] || fail "Depends lacks libc6: $(field Depends)"

root=$build/package-root
rm -rf "$root"
dpkg-deb -x "$deb" "$root"

# Linked against the system's shared libraries, as Debian expects.
for tool in dt510 dt510-meter dt510-sim; do
  readelf -l "$root/usr/bin/$tool" | grep -q 'Requesting program interpreter' ||
    fail "$tool is linked statically"
done

doc=$root/usr/share/doc/dt510
head -n 1 "$doc/copyright" |
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "copyright is not in Debian's format"
grep -q '^License: Expat$' "$doc/copyright" || fail "copyright names no licence"
gzip -dc "$doc/changelog.gz" | head -n 1 | grep -q "^dt510 ($version) " ||
  fail "changelog does not start with version $version"

# Each page renders without a warning and carries the version and the date.
for page in "$root"/usr/share/man/man1/*.1.gz; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
  text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -E UTF-8 -l "$page" 2>/dev/null | col -b)
  [[ "$text" == *"EXIT STATUS"* ]] || fail "$(basename "$page") has no EXIT STATUS"
  footer=$(tail -n 1 <<<"$text")
  [[ "$footer" == *"dt510 $version"* && "$footer" == *"$date"* ]] ||
    fail "$(basename "$page") footer lacks version or date: $footer"
done

# lintian: no error; a warning only when the README's packaging note explains its tag.
if [ -n "$lintian" ]; then
  report=$("$lintian" "$deb" 2>&1 || true)
  echo "$report"
  if grep -q '^E: ' <<<"$report"; then fail "lintian reports errors"; fi
  while read -r tag; do
    [ -z "$tag" ] && continue
    grep -q -- "$tag" "$source_dir/README.md" || fail "lintian warning $tag is not explained"
  done < <(sed -n 's/^W: [^:]*: \([a-z0-9-]*\).*/\1/p' <<<"$report" | sort -u)
else
  echo "lintian is not installed: its check is left out"
fi
echo "package $deb checked"

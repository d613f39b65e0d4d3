#!/usr/bin/env bash
# Checks what a Debian package of scripts/release.sh holds, and that it is hardened.
# Usage: check_package.sh DEB ARCH WORK VERSION DATE WITH_COM LINTIAN NOTES [HOST-DEB]
#   ARCH: the package's Debian architecture; WORK: a folder to unpack into; NOTES: the
#   document whose packaging notes explain lintian's remaining tags; LINTIAN: empty when lintian
#   is not installed; HOST-DEB: for a package cross-built for another machine, the build
#   machine's package, whose DT510.COM it must carry. Exits 77 (skipped) when release_files
#   made no such cross-built package.
set -euo pipefail
deb=$1 arch=$2 work=$3 version=$4 date=$5 with_com=$6 lintian=$7 notes=$8 host_deb=${9:-}

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
source "$(dirname "$0")/../release/elf_lib.sh"

if [ -n "$host_deb" ] && [ ! -f "$deb" ]; then
  echo "skipped: release_files made no $(basename "$deb") (its output names the missing compiler)"
  exit 77
fi
[ -f "$deb" ] || fail "no $deb"

# Every file, exactly.
expected=(
  ./usr/bin/dt510
  ./usr/bin/dt510-meter
  ./usr/bin/dt510-sim
  ./usr/share/doc/dt510/LICENSE
  ./usr/share/doc/dt510/README.md.gz
  ./usr/share/doc/dt510/changelog.gz
  ./usr/share/doc/dt510/copyright
  ./usr/share/doc/dt510/examples/dt510-log.service
  ./usr/share/doc/dt510/examples/dt510-log.timer
  ./usr/share/doc/dt510/examples/dt510-textfile
  ./usr/share/doc/dt510/examples/dt510-textfile.service
  ./usr/share/doc/dt510/examples/dt510-textfile.timer
  ./usr/share/doc/dt510/examples/home-assistant.yaml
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
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[[ "$(field Depends)" == *libc6* ]] || fail "Depends lacks libc6: $(field Depends)"
[ "$(field Recommends)" = jq ] || fail "Recommends: $(field Recommends)"

mkdir -p "$work"
root=$work/package-root
rm -rf "$root"
dpkg-deb -x "$deb" "$root"

# Linked against the system's shared libraries, as Debian expects, and hardened: a
# position-independent executable, with the relocations read-only after start-up and every
# symbol bound at start-up (full RELRO).
for tool in dt510 dt510-meter dt510-sim; do
  program=$root/usr/bin/$tool
  elf_check "$program" "$arch" dynamic
  # A cross-built package states libc6 alone: the program needs no library beyond it.
  if [ -n "$host_deb" ]; then
    other=$(readelf -d "$program" | sed -n 's/.*Shared library: \[\(.*\)\]$/\1/p' |
      grep -Ev '^(lib[cm]\.so\.6|ld-linux[-a-z0-9]*\.so\.[0-9])$' || true)
    [ -z "$other" ] || fail "$tool needs $other, which Depends does not name"
  fi
  readelf -l "$program" | grep -q 'Requesting program interpreter' ||
    fail "$tool is linked statically"
  readelf -h "$program" | grep -q 'Type: *DYN' || fail "$tool is not position-independent"
  readelf -d "$program" | grep -q 'FLAGS_1.*PIE' || fail "$tool is not marked PIE"
  readelf -l "$program" | grep -q GNU_RELRO || fail "$tool has no RELRO segment"
  readelf -d "$program" | grep -Eq 'BIND_NOW|FLAGS_1.* NOW' || fail "$tool is not bound at start-up"
done

if [ -n "$host_deb" ]; then
  dpkg-deb --fsys-tarfile "$host_deb" | tar -xO ./usr/share/dt510/DT510.COM >"$work/host.com"
  cmp -s "$root/usr/share/dt510/DT510.COM" "$work/host.com" ||
    fail "DT510.COM is not the one of $(basename "$host_deb")"
fi

doc=$root/usr/share/doc/dt510
# The examples as the tree has them, the script ready to run.
diff -r "$(dirname "$0")/../../examples" "$doc/examples" || fail "the examples differ from the tree's"
[ -x "$doc/examples/dt510-textfile" ] || fail "the textfile script is not executable"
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

# lintian: no error, no hardening tag at any level, and a warning only when the packaging
# notes explain its tag.
if [ -n "$lintian" ]; then
  report=$("$lintian" --display-info "$deb" 2>&1 || true)
  echo "$report"
  if grep -q '^E: ' <<<"$report"; then fail "lintian reports errors"; fi
  if grep -q ': hardening-' <<<"$report"; then fail "lintian finds the package not hardened"; fi
  while read -r tag; do
    [ -z "$tag" ] && continue
    grep -q -- "$tag" "$notes" || fail "lintian warning $tag is not explained in $notes"
  done < <(sed -n 's/^W: [^:]*: \([a-z0-9-]*\).*/\1/p' <<<"$report" | sort -u)
else
  echo "lintian is not installed: its check is left out"
fi
echo "package $deb checked"

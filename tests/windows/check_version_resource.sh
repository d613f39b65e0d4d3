#!/bin/bash
# dt510.exe's version resource, read back from the .exe by windres: the numbers and the strings
# of this build's version, a description and the copyright.
#
#   check_version_resource.sh WINDRES DT510.EXE VERSION
set -u
windres=$1 exe=$2 version=$3
fail() { echo "check_version_resource: $*" >&2; exit 1; }
rc=$("$windres" -i "$exe" -O rc) || fail "windres cannot read $exe"
printf '%s\n' "$rc"
IFS=. read -r major minor patch <<<"$version"
numbers="$major, $minor, $patch, 0"
grep -qx " FILEVERSION $numbers" <<<"$rc" || fail "no FILEVERSION $numbers"
grep -qx " PRODUCTVERSION $numbers" <<<"$rc" || fail "no PRODUCTVERSION $numbers"
value() { sed -n "s/^ *VALUE \"$1\", \"\(.*\)\"\$/\1/p" <<<"$rc"; }
[ "$(value FileVersion)" = "$version" ] || fail "FileVersion is '$(value FileVersion)'"
[ "$(value ProductVersion)" = "$version" ] || fail "ProductVersion is '$(value ProductVersion)'"
[ "$(value ProductName)" = dt510 ] || fail "ProductName is '$(value ProductName)'"
[ "$(value OriginalFilename)" = dt510.exe ] || fail "OriginalFilename is '$(value OriginalFilename)'"
value FileDescription | grep -q "DT510 power meter" || fail "no FileDescription"
value LegalCopyright | grep -q "^Copyright (c) 20[0-9][0-9] " || fail "no LegalCopyright"

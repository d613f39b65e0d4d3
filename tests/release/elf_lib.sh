# Sourced by the release and package checks: what `file` and readelf say of a program.
# Needs a `fail` function.

# elf_check PROGRAM MACHINE LINKAGE: PROGRAM is an ELF executable for MACHINE (amd64 or x86_64,
# arm64 or aarch64, armhf: ARMv7 with the hard-float calling convention), linked as LINKAGE
# says (static or dynamic) and stripped.
elf_check() {
  local program=$1 machine=$2 linkage=$3 name
  name=$(basename "$program")
  local what
  what=$(file -b "$program")
  case $machine in
  amd64 | x86_64) [[ $what == "ELF 64-bit LSB "*", x86-64, "* ]] ;;
  arm64 | aarch64) [[ $what == "ELF 64-bit LSB "*", ARM aarch64, "* ]] ;;
  armhf)
    [[ $what == "ELF 32-bit LSB "*", ARM, EABI5 "* ]] &&
      readelf -h "$program" | grep -q 'hard-float ABI' &&
      readelf -A "$program" | grep -q 'Tag_CPU_arch: v7'
    ;;
  *) fail "no machine $machine" ;;
  esac || fail "$name is not for $machine: $what"
  case $linkage in
  static) [[ $what == *", statically linked"* ]] ;;
  dynamic) [[ $what == *", dynamically linked"* ]] ;;
  esac || fail "$name is not linked $linkage: $what"
  [[ $what == *", stripped" ]] || fail "$name is not stripped: $what"
}

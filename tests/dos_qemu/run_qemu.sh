#!/bin/bash
# Runs DT510.COM (or another .COM) under the tests' loader in QEMU (TCG): COM1 is QEMU's 16550A
# on a socket to dt510-meter on loopback TCP, and QEMU's 8259 and 8254 serve the program.
# Writes handle 1's bytes to OUT, handle 2's to OUT.stderr, the exit status of the last run to
# OUT.status, the loader's notes to OUT.notes and QEMU's trace of the UART and the 8259 to
# OUT.trace. Then checks every run from the notes and the trace (port_check.awk): vector 0Ch
# put back, IRQ 4 masked at the end, and, when the run opened the port, the probe of COM1 with
# its line control register put back and the FIFOs switched off, 9600 bit/s 7E1 with the
# receive interrupt alone, then the UART's interrupt off and IRQ 4 masked again.
#
#   run_qemu.sh QEMU LOADER.BIN PROGRAM.COM DT510-METER OUT [--memory enough|short]
#               [--runs N] [--critical WRITE FLAGS] [--no-com1] [--port opened|untouched]
#               [--uart OFFSET VALUE]... [--trace-bus] [dt510-meter options...]
#
# --memory gives the program a block just large enough for what PROGRAM.COM.elf needs (enough)
# or one paragraph less (short); --runs runs it N times in one boot; --critical makes the
# WRITE-th write of each run meet a critical error with INT 24h flags FLAGS (hex); --no-com1
# leaves the PC without COM1 (and without a meter); --port untouched expects a run that
# programs neither the UART nor the 8259 (default: opened); --uart has the loader write VALUE
# (hex) to COM1's register at OFFSET before each run, as another program may leave it (up to
# four); --trace-bus traces every port write as well, so that the probe's writes to port 80h
# are checked too. Exits 77 (skipped) without QEMU.
set -u
qemu=$1 loader=$2 com=$3 meter=$4 out=$5
shift 5
memory= runs=1 critical_write=0 critical_flags=00 com1=yes port=opened uart_writes= bus=no
while [ $# -gt 0 ]; do
  case $1 in
    --memory) memory=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --critical) critical_write=$2 critical_flags=$3; shift 3 ;;
    --no-com1) com1=no; shift ;;
    --port) port=$2; shift 2 ;;
    --uart) uart_writes="$uart_writes\\x0$2\\x$3"; shift 3 ;;
    --trace-bus) bus=yes; shift ;;
    *) break ;;
  esac
done
here=$(dirname "$0")
. "$here/../dos/meter_lib.sh"

if [ -z "$qemu" ] || ! command -v "$qemu" >/dev/null; then
  echo "QEMU (qemu-system-x86_64) is not installed: skipped"
  exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/dt510-qemu.XXXXXX")
meter_pid= qemu_pid=
cleanup() {
  [ -n "$qemu_pid" ] && kill "$qemu_pid" 2>/dev/null && wait "$qemu_pid" 2>/dev/null
  stop_meter
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT
fail() { echo "run_qemu: $*" >&2; exit 1; }

# A word as two bytes, low byte first.
le16() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))"; }

# The paragraphs of memory from the program segment prefix on.
paragraphs=$((16#1000))
if [ -n "$memory" ]; then
  floor=$(nm "$com.elf" 2>/dev/null | awk '$3 == "__stack_floor" { print $1 }')
  [ -n "$floor" ] || fail "no __stack_floor in $com.elf"
  paragraphs=$(( (16#$floor + 15) / 16 ))
  case $memory in
    enough) ;;
    short) paragraphs=$((paragraphs - 1)) ;;
    *) fail "bad --memory $memory" ;;
  esac
fi

[ ${#uart_writes} -le 32 ] || fail "more than four --uart writes"

# The image: the loader, its settings' sector, the program. The command tail holds words that
# a program reading its arguments would take for a port and a request for help.
tail=' COM2 /?'
size=$(stat -c %s "$com") || fail "no $com"
{
  cat "$loader"
  {
    le16 $(( (size + 511) / 512 ))
    le16 "$paragraphs"
    le16 "$runs"
    le16 "$critical_write"
    printf "\\x$critical_flags"
    { printf "\\x$(printf %02x $((${#uart_writes} / 8)))$uart_writes"; head -c 8 /dev/zero; } |
      head -c 9
    printf "\\x$(printf %02x ${#tail})%s" "$tail"
    head -c 512 /dev/zero
  } | head -c 512
  cat "$com"
  head -c 511 /dev/zero
} >"$work/disk.img"

serial=()
if [ $com1 = yes ]; then
  start_meter "$meter" "$work" "$@" || exit 1
  serial=(-chardev "socket,id=com1,host=127.0.0.1,port=$meter_port" -serial chardev:com1)
fi

bus_trace=()
[ $bus = no ] || bus_trace=(-trace memory_region_ops_write)

# QEMU ends when the loader writes the status to isa-debug-exit: its exit code is then the
# status shifted left by one, plus one.
timeout 60 "$qemu" -accel tcg -nodefaults -no-user-config -display none -no-reboot \
  -drive "file=$work/disk.img,format=raw,if=ide" "${serial[@]}" \
  -debugcon "file:$out" \
  -chardev "file,id=stderr,path=$out.stderr" -device isa-debugcon,iobase=0x4e9,chardev=stderr \
  -chardev "file,id=notes,path=$out.notes" -device isa-debugcon,iobase=0x4ea,chardev=notes \
  -device isa-debug-exit,iobase=0x501,iosize=2 \
  -msg timestamp=on -D "$out.trace" -trace serial_update_parameters -trace serial_write \
  -trace pic_ioport_write -trace pic_ioport_read -trace serial_read "${bus_trace[@]}" \
  </dev/null >"$work/qemu.log" 2>&1 &
qemu_pid=$!
wait "$qemu_pid"
rc=$?
qemu_pid=
stop_meter
[ $rc -ne 124 ] || fail "QEMU did not end within 60 s; the loader's notes: $(cat "$out.notes")"
status=$(sed -n 's/^end .* status \([0-9A-F]*\)$/\1/p' "$out.notes" | tail -n 1)
[ -n "$status" ] || fail "no run ended with a status (QEMU $rc: $(cat "$work/qemu.log")); notes:
$(cat "$out.notes")"
status=$((16#$status))
[ $rc -eq $(( (status << 1 | 1) & 255 )) ] || fail "QEMU ended with $rc, not by the status $status"
echo "$status" >"$out.status"

echo "run_qemu: the loader's notes:"
cat "$out.notes"
awk -v runs="$runs" -v port="$port" -v uart="$com1" -v bus="$bus" -f "$here/port_check.awk" \
  "$out.notes" "$out.trace"

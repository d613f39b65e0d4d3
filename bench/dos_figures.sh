#!/bin/bash
# Figures of DT510.COM: file size, the memory it needs, and the length of the 500 ms wait
# measured inside DOSBox (by the host's clock on the serial line, and by the BIOS tick count).
#
#   bench/dos_figures.sh [BUILD-DIR]     (default: build-bench; needs g++-multilib, and dosbox
#                                         and python3 for the wait)
# Configures BUILD-DIR when it has no build yet, and builds DT510.COM in it.
set -eu
src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$src/build-bench}
[ -f "$build/CMakeCache.txt" ] ||
  cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDT510_TESTS=OFF >/dev/null
cmake --build "$build" --target dt510_com >/dev/null
build=$(cd "$build" && pwd)
dos=$build/src/platform/dos
elf=$dos/DT510.COM.elf
com=$dos/DT510.COM
[ -f "$com" ] || { echo "no $com: is g++-multilib installed?" >&2; exit 1; }

hex() { echo $((16#${1:-0})); }
section() { hex "$(objdump -h "$elf" | awk -v s="$1" '$2 == s { print $3 }')"; }
symbol_size() { hex "$(nm -S "$elf" | awk -v s="$1" '$4 == s { print $2 }')"; }
stack_reserve=$(hex "$(nm "$elf" | awk '$3 == "STACK_SIZE" { print $1 }')")
text=$(section .text) rodata=$(section .rodata) data=$(section .data) bss=$(section .bss)
ring=$(symbol_size RxBuffer) registers=$(symbol_size Registers)
irq_stack=256
size=$(stat -c %s "$com")
# Frames as linked (the link-time optimisation merges many functions), and of the run-time
# routines, which are compiled apart.
frames=$(cat "$com".ltrans*.su "$dos"/CMakeFiles/dt510_dos_platform.dir/soft_double_*.su |
         sort -t$'\t' -k2 -n -r | head -4 | awk -F'\t' '{ n = split($1, p, ":"); printf "    %5d  %s\n", $2, p[n] }')

echo "DT510.COM                  $size bytes ($(( (size + 1023) / 1024 )) KiB)"
echo "  code (.text)             $text"
echo "  constants (.rodata)      $rodata"
echo "  data (.data)             $data"
echo "memory beyond the file:"
echo "  .bss                     $bss, of which:"
echo "    receive ring           $ring"
echo "    register image         $registers"
echo "    interrupt entry stack  $irq_stack"
echo "    other module state     $(( bss - ring - registers - irq_stack ))"
echo "  stack reserved           $stack_reserve; the largest frames (-fstack-usage):"
echo "$frames"
total=$(( 256 + size + bss + stack_reserve ))
echo "needs in all               $total bytes with the 256-byte PSP (DOS gives a .COM 64 KiB)"

# The delay probe, compiled exactly as the DOS objects are (flags from compile_commands.json).
command -v dosbox >/dev/null || { echo "no dosbox: wait not measured"; exit 0; }
work=$(mktemp -d)
server_pid=
trap '[ -n "$server_pid" ] && kill $server_pid 2>/dev/null; rm -rf "$work"' EXIT
flags=$(python3 - "$build/compile_commands.json" <<'PY'
import json, shlex, sys
for entry in json.load(open(sys.argv[1])):
    if entry["file"].endswith("platform/dos/delay.cpp"):
        args = shlex.split(entry["command"])[1:]
        out = []
        skip = False
        for a in args:
            if skip: skip = False; continue
            if a in ("-o", "-c"): skip = True; continue
            out.append(a)
        print(shlex.join(out))
PY
)
obj=$dos/CMakeFiles/dt510_dos_platform.dir
eval "${CXX:-c++} $flags -c $src/bench/dos_delay_probe.cpp -o $work/probe.o"
ld -m elf_i386 -nostdlib --no-warn-rwx-segments -T "$src/src/platform/dos/dt510_com.ld" \
  -o "$work/probe.elf" "$obj/startup.cpp.o" "$work/probe.o" "$obj/ports.cpp.o" \
  "$obj/int_vectors.cpp.o" "$obj/receive_entry.cpp.o" "$obj/delay.cpp.o" "$obj/console.cpp.o" \
  "$obj/end_process.cpp.o" "$obj/memory.cpp.o" "$obj/__/__/core/comport/comport.cpp.o" \
  "$obj/__/__/core/comport/receive.cpp.o" "$obj/__/__/core/common/text.cpp.o" \
  "$obj/__/__/core/common/decimal.cpp.o"
mkdir -p "$work/c" "$work/home"
objcopy -O binary "$work/probe.elf" "$work/c/DELAYPRB.COM"

# The host side: a loopback listener that notes when 'A' and 'B' arrive.
python3 - "$work/port" "$work/times" <<'PY' &
import socket, sys, time
s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen(1)
open(sys.argv[1], "w").write(str(s.getsockname()[1]))
c, _ = s.accept(); c.settimeout(30)
times = {}
while len(times) < 2:
    data = c.recv(16)
    if not data: break
    for b in data:
        if chr(b) in "AB": times.setdefault(chr(b), time.monotonic())
open(sys.argv[2], "w").write("%.6f\n" % (times["B"] - times["A"]))
PY
server_pid=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.05; done
cat >"$work/dosbox.conf" <<CONF
[sdl]
output=surface
[cpu]
cputype=386
cycles=fixed 10000
[mixer]
nosound=true
[serial]
serial1=nullmodem server:127.0.0.1 port:$(cat "$work/port") transparent:1
[autoexec]
mount c "$work/c"
c:
DELAYPRB > TICKS.TXT
exit
CONF
HOME=$work/home SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
  timeout 60 dosbox -conf "$work/dosbox.conf" -noconsole -exit >"$work/dosbox.log" 2>&1
wait $server_pid; server_pid=
ticks=$(tr -dc '0-9' <"$work/c/TICKS.TXT")
host=$(cat "$work/times")
echo "Delay(500) in DOSBox, mean of 10:"
awk -v h="$host" 'BEGIN { printf "  by the host clock         %.1f ms\n", h * 100 }'
awk -v t="$ticks" 'BEGIN { printf "  by the BIOS tick count    %.1f ms (%d ticks of 54.9 ms for 10 waits)\n", t * 65536 / 1193182 * 100, t }'

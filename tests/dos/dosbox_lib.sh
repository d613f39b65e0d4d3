# Shared by the DOSBox test scripts (sourced): a headless DOSBox session over a work folder.

# Batch lines that write the exit status of the program just run into FILE, exactly: the first
# IF ERRORLEVEL from 255 down that holds names it (DOSBox itself always exits 0).
errorlevel_lines() {
  local file=$1 tag=$2 n
  for ((n = 255; n >= 0; n--)); do echo "IF ERRORLEVEL $n GOTO ${tag}$n"; done
  for ((n = 255; n >= 0; n--)); do
    printf ':%s%d\nECHO S%d> %s\nGOTO %sEND\n' "$tag" "$n" "$n" "$file" "$tag"
  done
  echo ":${tag}END"
}

# The status that errorlevel_lines wrote into FILE, or nothing.
read_status() {
  tr -dc 'S0-9' <"$1" 2>/dev/null | sed -n 's/^S\([0-9]*\)$/\1/p'
}

# The KiB that LOADFIX must take so that a .COM program linked as ELF gets a block just large
# enough for its stack floor (MODE enough) or less than that by under 1 KiB (MODE short). In
# the session below, a .COM run after LOADFIX -K gets a block of 40492 - 64 K paragraphs (the
# PSP's segment up to the end that PSP offset 0002h names): LOADFIX takes whole KiB.
loadfix_kib() {
  local elf=$1 mode=$2 floor need kib
  floor=$(nm "$elf" 2>/dev/null | awk '$3 == "__stack_floor" { print $1 }')
  [ -n "$floor" ] || return 1
  need=$(( (16#$floor + 15) / 16 ))
  kib=$(( (40492 - need) / 64 ))
  case $mode in
    enough) echo "$kib" ;;
    short) echo $((kib + 1)) ;;
    *) return 1 ;;
  esac
}

# dosbox_session DOSBOX WORK PORT: runs WORK/c/RUN.BAT (written with LF; CR LF is added) in
# DOSBox with WORK/c as drive C:, and COM1 as a null modem to 127.0.0.1:PORT, or, with PORT
# "dummy", as DOSBox's UART with nothing on its line, or, with PORT "disabled", no COM1 at all.
# Fails when DOSBox fails, times out, or cannot connect.
dosbox_session() {
  local dosbox=$1 work=$2 port=$3 serial=dummy
  case $port in
    dummy | disabled) serial=$port ;;
    *) serial="nullmodem server:127.0.0.1 port:$port transparent:1" ;;
  esac
  sed -i 's/\r*$/\r/' "$work/c/RUN.BAT"
  mkdir -p "$work/home"
  cat >"$work/dosbox.conf" <<CONF
[sdl]
output=surface
[dosbox]
memsize=4
[cpu]
core=normal
cputype=386
cycles=fixed 10000
[mixer]
nosound=true
[speaker]
pcspeaker=false
tandy=off
[sblaster]
sbtype=none
[gus]
gus=false
[midi]
mpu401=none
[joystick]
joysticktype=none
[serial]
serial1=$serial
serial2=disabled
serial3=disabled
serial4=disabled
[dos]
xms=false
ems=false
umb=false
[autoexec]
mount c "$work/c"
c:
call RUN.BAT
exit
CONF
  HOME="$work/home" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    timeout 60 "$dosbox" -conf "$work/dosbox.conf" -noconsole -exit >"$work/dosbox.log" 2>&1
  local rc=$?
  if [ $rc -ne 0 ]; then
    echo "dosbox ended with $rc: $(tail -5 "$work/dosbox.log")" >&2
    return 1
  fi
  if grep -q "Connection failed" "$work/dosbox.log"; then
    echo "DOSBox could not reach 127.0.0.1:$port" >&2
    return 1
  fi
}

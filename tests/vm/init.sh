#!/bin/sh
# /init of the dt510 test guest: runs each case on the guest's own serial ports, prints every
# result file base64-encoded on the console, and powers off.
/bin/busybox --install -s /bin
export PATH=/bin:/usr/bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
# As udev sets serial ports up on Debian: group dialout (20), read and write for the group.
mkdir -p /etc
echo 'dialout:x:20:' >/etc/group
for tty in /dev/ttyS0 /dev/ttyS1 /dev/ttyS2 /dev/ttyS3; do
  chown 0:20 "$tty" && chmod 660 "$tty"
done
cd /r

run() {
  name=$1
  shift
  "$@" >"$name.out" 2>"$name.err"
  echo $? >"$name.status"
}

run worked dt510
run line /probe hold /dev/ttyS0 scramble line.readback -- dt510
run dtr-low /probe hold /dev/ttyS0 b0 dtr-low.readback -- dt510
run no-dialout /probe as 1000 1000 - dt510
run dialout /probe as 1001 1001 20 dt510
run held /probe lock /dev/ttyS0 -- dt510
run sigterm /probe term-on-request dt510
run after-sigterm dt510
run redirected env DT510_COM1=/dev/ttyS2 dt510

for file in *; do
  echo "@@ $file $(base64 -w0 <"$file")"
done
echo "@@ end"
poweroff -f

#!/bin/sh
# /init of the arm64 test guest: the PL011 (ttyAMA0) is left at 115200 bit/s 8N1, then the
# release's dt510 reads the meter on it; each result file goes base64-encoded onto the console
# (a PCI 16550, ttyS0), and the guest powers off.
/bin/busybox --install -s /bin
export PATH=/bin:/usr/bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
stty -F /dev/ttyAMA0 115200 cs8 -parenb -cstopb
cd /r
DT510_COM1=/dev/ttyAMA0 dt510 >worked.out 2>worked.err
echo $? >worked.status
for file in *; do
  echo "@@ $file $(base64 -w0 <"$file")"
done
echo "@@ end"
poweroff -f

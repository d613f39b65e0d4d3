# The checks of every run under the loader, from its notes (first file) and QEMU's trace of the
# UART and the 8259 (second file), which the loader's reads of port A0h split into runs.
#   awk -v runs=N -v port=opened|untouched -v uart=yes|no -v bus=yes|no -f port_check.awk \
#       NOTES TRACE
# The start-up's accesses before the core's first (a read of offset 0), in every run that gets
# that far: the probe (LCR read, then for 1Ah and 25h LCR written, port 80h written with the
# complement when the trace has every port write (bus=yes), LCR read back; then LCR written
# with what the first read gave, which is what the loader noted), then FCR written with 00h,
# which switches a 16550A's FIFOs off. Each access shows as r or w, the offset from 03F8h (80
# for port 80h) and the value. Without a UART only the writes to port 80h show. The modem
# control register is first read as the loader noted it, and IIR never shows the FIFOs on.
# opened: the run sets 9600 bit/s, even parity, 7 data bits and 1 stop bit before it switches
# on the receive interrupt alone, sends only in that format, unmasks IRQ 4, and at its end
# switches the UART's interrupt off first and masks IRQ 4 after that (without a UART: only the
# unmasking and masking). untouched: the run writes neither to the UART nor to the 8259's mask.
# Every run puts vector 0Ch back and ends with IRQ 4 masked.

function hex(text, i, n, c) {
  sub(/^0x/, "", text)
  n = 0
  for (i = 1; i <= length(text); i++) {
    c = index("0123456789abcdef", tolower(substr(text, i, 1)))
    n = n * 16 + c - 1
  }
  return n
}

function bad(run, why) {
  printf "run %d: %s\n", run, why
  failed = 1
}

{ file = FILENAME == ARGV[1] ? 1 : 2 }

file == 1 && $1 == "run" {
  before[hex($2)] = $4
  noted_lcr[hex($2)] = hex($8)
  noted_mcr[hex($2)] = hex($10)
}
file == 1 && $1 == "end" {
  after[hex($2)] = $4
  after_mask[hex($2)] = hex($6)
  if ($7 == "abort") aborted[hex($2)] = 1
}
file == 1 && $1 == "unsupported" { unsupported = unsupported " " $3 }

file == 2 {
  line = $0
  sub(/^[^:]*:/, "", line)
  split(line, f, " ")
  event = f[1]
  if (event == "pic_ioport_read" && f[3] == 0 && f[5] == "0x0") {
    markers++
    run = int((markers + 1) / 2)
    inside = markers % 2
    next
  }
  if (!inside) next
  if (event == "memory_region_ops_write") {
    if (hex(f[7]) != 128) next
    if (!probed[run]) probe[run] = probe[run] sprintf(" w80:%02X", hex(f[9]))
  }
  if (event == "serial_read") {
    address = hex(f[4])
    value = hex(f[6])
    if (address == 0) probed[run] = 1
    if (!probed[run]) probe[run] = probe[run] sprintf(" r%d:%02X", address, value)
    if (address == 4 && !(run in found_mcr)) found_mcr[run] = value
    if (address == 2 && value >= 64) fifo_on[run]++
    next
  }
  n[run]++
  if (event == "serial_update_parameters") {
    params[run] = f[2] " " f[3] " " f[4] " " f[5]
  } else if (event == "serial_write") {
    writes[run]++
    address = hex(f[4])
    value = hex(f[6])
    if (address == 0) probed[run] = 1
    if (!probed[run]) probe[run] = probe[run] sprintf(" w%d:%02X", address, value)
    if (address == 3) dlab[run] = value >= 128
    if (address == 1 && !dlab[run]) {
      if (value == 1 && !ier_on[run]) {
        ier_on[run] = n[run]
        open_params[run] = params[run]
      } else if (value == 0 && ier_on[run] && !ier_off[run]) {
        ier_off[run] = n[run]
      } else {
        bad(run, sprintf("interrupt enable register written with %02Xh", value))
      }
    }
    if (address == 0 && !dlab[run]) {
      sent[run]++
      if (params[run] != wanted) misframed[run]++
    }
  } else if (event == "pic_ioport_write" && f[3] == 1 && f[5] == "0x1") {
    mask_writes[run]++
    value = hex(f[7])
    if (int(value / 16) % 2 == 0 && !unmasked[run]) unmasked[run] = n[run]
    last_mask[run] = value
    last_mask_at[run] = n[run]
  }
}

BEGIN {
  wanted = "baudrate=9600 parity='E' data=7 stop=1"
  first = 26   # 1Ah: 7 data bits, even parity
  second = 37  # 25h: 6 data bits, 2 stop bits, stick parity
}

# What the start-up must do, for a UART whose LCR holds `lcr`.
function wanted_probe(lcr, p1, p2) {
  p1 = bus == "yes" ? sprintf(" w80:%02X", 255 - first) : ""
  p2 = bus == "yes" ? sprintf(" w80:%02X", 255 - second) : ""
  if (uart == "no") return p1 p2
  return sprintf(" r3:%02X w3:%02X%s r3:%02X w3:%02X%s r3:%02X w3:%02X w2:00", lcr, first, p1,
                 first, second, p2, second, lcr)
}

END {
  if (unsupported != "") bad(0, "DOS functions the loader does not serve:" unsupported)
  if (markers != 2 * runs) bad(0, sprintf("%d run markers in the trace, %d expected", markers, 2 * runs))
  for (r = 1; r <= runs; r++) {
    if (!(r in before) || !(r in after)) { bad(r, "did not start and end"); continue }
    if (aborted[r]) bad(r, "ended by abort")
    if (before[r] != after[r]) bad(r, "vector 0Ch was " before[r] " and is left " after[r])
    if (int(after_mask[r] / 16) % 2 == 0) bad(r, "IRQ 4 is left unmasked")
    if (uart == "no" || port == "opened") {
      if (probe[r] != wanted_probe(noted_lcr[r]))
        bad(r, "started with" probe[r] ", not with" wanted_probe(noted_lcr[r]))
      else printf "run %d: start-up%s\n", r, probe[r]
    }
    if (port == "untouched") {
      if (writes[r] || mask_writes[r]) bad(r, "wrote to the UART or the 8259's mask")
      else printf "run %d: the port untouched\n", r
      continue
    }
    if (uart == "yes") {
      if (found_mcr[r] != noted_mcr[r])
        bad(r, sprintf("the modem control register read %02Xh, not %02Xh as left", found_mcr[r],
                       noted_mcr[r]))
      if (fifo_on[r]) bad(r, "IIR read " fifo_on[r] " times with the FIFOs on")
      if (!ier_on[r]) { bad(r, "never switched the receive interrupt on"); continue }
      if (open_params[r] != wanted) bad(r, "opened with " open_params[r])
      if (misframed[r]) bad(r, misframed[r] " characters sent in another format")
      if (!ier_off[r]) bad(r, "left the UART's interrupt on")
      if (unmasked[r] < ier_on[r]) bad(r, "unmasked IRQ 4 before the UART was set up")
      if (last_mask_at[r] < ier_off[r]) bad(r, "masked IRQ 4 before the UART's interrupt was off")
    }
    if (!unmasked[r]) bad(r, "never unmasked IRQ 4")
    if (last_mask_at[r] <= unmasked[r] || int(last_mask[r] / 16) % 2 == 0)
      bad(r, "did not mask IRQ 4 again")
    if (!failed)
      printf "run %d: %s, receive interrupt on, %d characters sent, released\n", r,
             uart == "yes" ? open_params[r] : "no UART", sent[r]
  }
  exit failed
}

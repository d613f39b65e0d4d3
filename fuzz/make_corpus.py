#!/usr/bin/env python3
"""Writes the seed corpus of each fuzzer, in corpus/NAME: the run fuzzer's inputs (see
input_script.h for the layout), the replies of the record fuzzer, the bytes of the printable
fuzzer and the command lines of the command-line fuzzer (see each one's source). The group file
fuzzer's seeds are files of their own."""
import os
import struct

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
REPLY = b":01030C04D2FF9C00007FFF800000C8B9\r\n"


def segment(anchor, offset, spacing, chars, flood=False, errors=0):
    head = anchor | (8 if flood else 0) | (errors << 4)
    return bytes([head]) + struct.pack("<H", offset & 0xFFFF) + bytes([spacing, len(chars)]) + chars


RUN_SEEDS = {
    "silent": b"",
    # The worked example 8 ms into the wait, at the line rate.
    "worked_example": segment(2, 1000, 0, REPLY),
    "exception": segment(2, 500, 0, b":0183027A\r\n"),
    "cut_after_two_registers": segment(2, 500, 0, REPLY[:15]),
    "cut_in_the_header": segment(2, 500, 0, REPLY[:5]),
    "lower_case": segment(2, 500, 0, REPLY.lower()),
    "chatter_then_reply": segment(0, 100, 3, b"\x00~?") + segment(2, 100, 0, REPLY),
    "other_slave_bad_lrc": segment(2, 100, 0, b":02030C04D2FF9C00007FFF800000C8FF\r\n"),
    # Ends 10 ms after the drain: the drain cuts it.
    "across_the_drain": segment(3, 32768 - 25000, 0, REPLY),
    "after_the_drain": segment(4, 2000, 0, REPLY),
    "escapes": segment(2, 100, 0, b"\x1b]0;x\x07\x1b[2J\\\x7f\xff\x80:01030C04D2\r\n"),
    # 9 000 bytes 4 us apart from just after ComOpen: the ring wraps once.
    "flood": segment(0, 0, 1, bytes(range(0x30, 0x70)), flood=True),
    "line_errors": segment(2, 100, 2, REPLY, errors=0xF),
}

# A first byte of 1 sets the frame's LRC right, 0 leaves the reply as it is.
RECORD_SEEDS = {
    "worked_example": b"\x00" + REPLY,
    "exception": b"\x00:0183027A\r\n",
    "cut_after_two_registers": b"\x00" + REPLY[:15],
    "lower_case": b"\x00" + REPLY.lower(),
    "junk_after_the_frame": b"\x00" + REPLY + b"x",
    "formula": b"\x00=1+2\r\n",
    "escapes": b"\x00\x1b]0;x\x07\\\x7f\xff\x80\",\t:01\r\n",
    "thirteen_data_bytes": b"\x01" + REPLY[:-4] + b"0000\r\n",
}

PRINTABLE_SEEDS = {
    "escapes": b"\x1b]0;x\x07\x1b[2J\\\x7f\xff\x80",
    "windows_name": b"\\\\.\\COM5",
}

# Bit 0 of the first byte sets DT510_COM1, bit 1 puts the build's folder before it.
COMMAND_LINE_SEEDS = {
    "none": b"\x00",
    "check_json": b"\x00--check\x00--format=json",
    "csv_no_header": b"\x00--format\x00csv\x00--no-header",
    "help": b"\x00--help",
    "device_in_the_build": b"\x03tests/linux/com1\x00--check",
    "device_outside": b"\x01/dev/ttyS0",
    "climbing_out": b"\x03../../dev/ttyS0",
}

for folder, seeds in (("run", RUN_SEEDS), ("record", RECORD_SEEDS),
                      ("printable", PRINTABLE_SEEDS), ("command_line", COMMAND_LINE_SEEDS)):
    os.makedirs(os.path.join(HERE, folder), exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(HERE, folder, name), "wb") as f:
            f.write(data)

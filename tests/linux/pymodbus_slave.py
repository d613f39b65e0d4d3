#!/usr/bin/python3
"""A Modbus slave from pymodbus on a serial device, as a peer that is not our own meter: in
ASCII for dt510, in RTU for mbpoll in bench/linux_run.sh.

Usage: pymodbus_slave.py ascii|rtu DEVICE SLAVE_ID FIRST_REGISTER VALUE...
Serves holding registers from FIRST_REGISTER (protocol address, from 0), prints "ready" once
the device is open, and runs until it is terminated. Values may be negative: they are stored as
16-bit two's complement. The device is opened 8N1 whatever the master sets: a pty takes no
character size or parity (this kernel refuses 7E1 on one with EINVAL) and carries the bytes
unchanged, ASCII's 7-bit characters and RTU's bytes alike.
"""
import asyncio
import sys

try:
    from pymodbus.datastore import (ModbusSequentialDataBlock, ModbusServerContext,
                                    ModbusSlaveContext)
    from pymodbus.server.async_io import ModbusSerialServer
    from pymodbus.transaction import ModbusAsciiFramer, ModbusRtuFramer
except ImportError as missing:
    # The test reads this status as "skipped": the peer is not installed.
    print(f"pymodbus is not usable here ({missing}): install python3-pymodbus and "
          "python3-serial-asyncio", file=sys.stderr)
    sys.exit(77)


async def serve(framer, device, slave_id, first, values):
    block = ModbusSequentialDataBlock(first, [v & 0xFFFF for v in values])
    # zero_mode: a request for address N reads the block's address N, not N + 1.
    slave = ModbusSlaveContext(hr=block, zero_mode=True)
    context = ModbusServerContext(slaves={slave_id: slave}, single=False)
    server = ModbusSerialServer(context, framer=framer, port=device, baudrate=9600,
                                bytesize=8, parity="N", stopbits=1)
    await server.start()
    if server.transport is None:
        print(f"cannot open {device}", file=sys.stderr)
        return 1
    print("ready", flush=True)
    await server.serve_forever()
    return 0


def main():
    framers = {"ascii": ModbusAsciiFramer, "rtu": ModbusRtuFramer}
    if len(sys.argv) < 6 or sys.argv[1] not in framers:
        print(__doc__, file=sys.stderr)
        return 2
    device, slave_id, first = sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    values = [int(v) for v in sys.argv[5:]]
    return asyncio.run(serve(framers[sys.argv[1]], device, slave_id, first, values))


if __name__ == "__main__":
    sys.exit(main())

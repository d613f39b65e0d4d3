// The Modbus ASCII master's one transaction: read holding registers (function 3).
#pragma once

#include <stdint.h>

// Clears registers first to first + count - 1, sends the request to `slave`, echoes it,
// takes the reply after the fixed wait, stores each register from its character positions
// and echoes the reply. A first register outside 40001 to 49999 does nothing at all.
void ReadHoldingRegisters(uint8_t slave, uint16_t first, uint16_t count);

// Hexadecimal text of Modbus ASCII frames and their LRC.
#pragma once

#include <stdint.h>

#include "core/common/text.h"

// Exactly `digits` lower-case digits of `value`, most significant first; bits above the
// last digit are dropped.
Text HexStr(uint8_t digits, uint16_t value);

// The field of `width` characters (2 or 4) at 1-based position `pos`, read most significant
// digit first. 0 when any of its characters is not a hex digit or lies beyond the text.
uint16_t ReadHexField(const Text& text, uint16_t pos, uint8_t width);

// One byte for each two digits; an odd last digit is ignored. Runs at least once.
Text HexToBytes(const Text& digits);

// The Modbus ASCII LRC of the bytes that `digits` spells: the two's complement of their sum.
uint16_t CalcLRC(const Text& digits);

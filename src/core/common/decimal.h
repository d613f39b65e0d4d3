// Decimal text of numbers, the same on every platform (no printf in the core).
#pragma once

#include <stdint.h>

// Longest results, without a terminating NUL.
constexpr uint8_t IntTextMax = 11;     // "-2147483648"
constexpr uint8_t Fixed2TextMax = 24;  // sign, 20 integer digits, ".", 2 decimals

// Writes `value` with the fewest digits and a leading '-' when negative; returns the length.
uint8_t FormatInt(int32_t value, char* out);

// Writes `value` in fixed notation with two decimals. The magnitude is rounded to hundredths
// by its exact binary value: half a hundredth or more rounds away from zero. A negative value
// keeps its '-' even when it rounds to zero ("-0.00"). Returns the length.
uint8_t FormatFixed2(double value, char* out);

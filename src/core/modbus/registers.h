// The register image: holding registers 40001 to 49999, signed 16-bit, zero at start-up.
#pragma once

#include <stdint.h>

constexpr uint16_t FirstHoldingRegister = 40001;
constexpr uint16_t LastHoldingRegister = 49999;
constexpr uint16_t HoldingRegisterCount = LastHoldingRegister - FirstHoldingRegister + 1;

// Entry r - FirstHoldingRegister holds register r (protocol address r - 40001).
extern int16_t Registers[HoldingRegisterCount];

// The value of register `number`; 0 for a number outside the image.
int16_t RegisterValue(uint16_t number);
// Stores `value` into register `number`; numbers outside the image are ignored.
void SetRegister(uint16_t number, int16_t value);

// Clears registers first to first + count - 1 (those inside the image); false, and nothing
// cleared, when `first` lies outside 40001 to 49999.
bool PrepareRegisters(uint16_t first, uint16_t count);

void RegistersStartup();

/*
 * Holds the register image; access by register number is checked with InImage, so an outside
 * number reads as 0 or changes nothing.
 */
#include "core/modbus/registers.h"

int16_t Registers[HoldingRegisterCount];

namespace {

bool InImage(uint32_t number) {
  return number >= FirstHoldingRegister && number <= LastHoldingRegister;
}

}  // namespace

int16_t RegisterValue(uint16_t number) {
  return InImage(number) ? Registers[number - FirstHoldingRegister] : int16_t{0};
}

void SetRegister(uint16_t number, int16_t value) {
  if (InImage(number)) Registers[number - FirstHoldingRegister] = value;
}

bool PrepareRegisters(uint16_t first, uint16_t count) {
  if (!InImage(first)) return false;
  // The sum is 32-bit so that it cannot wrap: 49999 + 20000 stays 69999, and InImage stops the
  // loop at 50000.
  for (uint32_t number = first; number < uint32_t{first} + count && InImage(number); ++number) {
    Registers[number - FirstHoldingRegister] = 0;
  }
  return true;
}

void RegistersStartup() {
  for (uint16_t i = 0; i < HoldingRegisterCount; ++i) Registers[i] = 0;
}

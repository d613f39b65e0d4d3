// The meter's Modbus application layer: function 3 over holding registers 100 to 105.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "meter/values.h"

namespace meter {

constexpr uint8_t kReadHoldingRegisters = 0x03;
constexpr uint8_t kExceptionFlag = 0x80;
constexpr uint8_t kIllegalFunction = 0x01;
constexpr uint8_t kIllegalDataAddress = 0x02;
constexpr uint8_t kIllegalDataValue = 0x03;

// The reply's bytes (address, function, data; no LRC) to `request` (address, function,
// data), which is addressed to `slave`: the registers, or an exception.
std::vector<uint8_t> Serve(std::span<const uint8_t> request, uint8_t slave, const Values& values);

std::vector<uint8_t> ExceptionReply(uint8_t slave, uint8_t function, uint8_t code);

}  // namespace meter

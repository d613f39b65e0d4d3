#include "meter/register_map.h"

namespace meter {
namespace {

constexpr size_t kReadRequestBytes = 6;  // address, function, start (2), quantity (2)
constexpr uint16_t kMaxQuantity = 125;   // what fits a reply's byte count

uint16_t Word(std::span<const uint8_t> bytes, size_t at) {
  return static_cast<uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

}  // namespace

std::vector<uint8_t> ExceptionReply(uint8_t slave, uint8_t function, uint8_t code) {
  return {slave, static_cast<uint8_t>(function | kExceptionFlag), code};
}

std::vector<uint8_t> Serve(std::span<const uint8_t> request, uint8_t slave, const Values& values) {
  uint8_t function = request[1];
  if (function != kReadHoldingRegisters) return ExceptionReply(slave, function, kIllegalFunction);
  // A request of the wrong length is a malformed value, as Modbus counts it.
  if (request.size() != kReadRequestBytes)
    return ExceptionReply(slave, function, kIllegalDataValue);
  uint16_t start = Word(request, 2);
  uint16_t quantity = Word(request, 4);
  // Modbus checks the quantity before the addresses.
  if (quantity < 1 || quantity > kMaxQuantity) {
    return ExceptionReply(slave, function, kIllegalDataValue);
  }
  uint32_t end = uint32_t{start} + quantity;  // one past the last register asked for
  if (start < kFirstAddress || end > uint32_t{kFirstAddress} + kRegisterCount) {
    return ExceptionReply(slave, function, kIllegalDataAddress);
  }
  std::vector<uint8_t> reply = {slave, function, static_cast<uint8_t>(2 * quantity)};
  for (uint32_t a = start; a < end; ++a) {
    uint16_t value = values[a - kFirstAddress];
    reply.push_back(static_cast<uint8_t>(value >> 8));
    reply.push_back(static_cast<uint8_t>(value & 0xFF));
  }
  return reply;
}

}  // namespace meter

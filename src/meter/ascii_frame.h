// The text form of a Modbus ASCII frame: ':' then two upper-case hex digits per byte, the
// LRC over those bytes, CR LF.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace meter::ascii {

// Two's complement of the byte sum: the bytes plus their LRC add up to 0 modulo 256.
uint8_t Lrc(std::span<const uint8_t> bytes);

// The digits between ':' and CR LF as bytes, their LRC checked and removed. Nothing when a
// character is not a hex digit, the digit count is odd, fewer than an address, a function
// and an LRC are present, or the LRC is wrong.
std::optional<std::vector<uint8_t>> Decode(std::string_view digits);

// A whole frame for `bytes`; `lrc_offset` is added to the LRC (0 for a correct frame).
std::string Encode(std::span<const uint8_t> bytes, uint8_t lrc_offset = 0);

}  // namespace meter::ascii

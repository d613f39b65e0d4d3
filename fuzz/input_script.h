// How a fuzz input becomes what COM1's line delivers: a sequence of segments, each a run of
// characters placed relative to a point of the run (after ComOpen, while the request goes out,
// in the wait, around the drain, after the previous segment) with its own spacing, optionally
// repeated into a flood.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/sim/simulated_pc.h"

namespace fuzz {

// Segment layout, repeated until the input ends:
//   anchor  1 byte: bits 0-2 the point (0 open, 1 request sent, 2 request sent with the
//           offset in 8 us steps, 3 drain - 32768 us, 4 drain with a signed offset, 5 to 7
//           after the previous segment); bit 3: repeat the characters into a flood;
//           bits 4-7: the LSR error bits OE, PE, FE, BI given with every character
//   offset  2 bytes, little-endian, microseconds from the point
//   spacing 1 byte: 0 is one character time at 9600 bit/s, otherwise 4 us per step
//   count   1 byte: the number of characters that follow (a flood repeats them up to
//           64 * count times)
//   chars   `count` bytes
std::vector<sim::Arrival> DecodeInput(const uint8_t* data, size_t size);

}  // namespace fuzz

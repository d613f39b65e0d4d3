// The four conversions as the DOS build's code generator makes them (32-bit code, doubles in
// software), run natively: for every raw value, one line with the raw value and the bits of
// ToPower, ToVoltage, ToCurrent and ToCosFi in hexadecimal.
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "core/report/conversions.h"

namespace {

uint64_t Bits(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

}  // namespace

int main() {
  for (int32_t raw = -32768; raw <= 32767; ++raw) {
    std::printf("%" PRId32 " %016" PRIx64 " %016" PRIx64 " %016" PRIx64 " %016" PRIx64 "\n", raw,
                Bits(ToPower(raw)), Bits(ToVoltage(raw)), Bits(ToCurrent(raw)),
                Bits(ToCosFi(static_cast<int16_t>(raw))));
  }
  return 0;
}

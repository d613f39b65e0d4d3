// IRQSTATE.COM: prints interrupt vector 0Ch (segment:offset, in decimal) and the master
// 8259's interrupt mask, so that a batch file can compare them before and after a program.
#include "core/common/decimal.h"
#include "core/seam.h"
#include "pc/pic_reg.h"

namespace {

constexpr uint8_t kCom1Vector = 4 + PIC_MASTER_VECTOR_BASE;

void Append(char* line, uint8_t& length, const char* text) {
  while (*text != '\0') line[length++] = *text++;
}

void AppendNumber(char* line, uint8_t& length, uint16_t value) {
  length = static_cast<uint8_t>(length + FormatInt(value, line + length));
}

}  // namespace

extern "C" [[noreturn]] void DosMain() {
  char line[48];
  uint8_t length = 0;
  const IntVector vector = GetIntVector(kCom1Vector);
  Append(line, length, "vector ");
  AppendNumber(line, length, static_cast<uint16_t>(vector >> 16));
  Append(line, length, ":");
  AppendNumber(line, length, static_cast<uint16_t>(vector));
  Append(line, length, " mask ");
  AppendNumber(line, length, PortIn(PIC_MASTER_IMR));
  Append(line, length, "\r\n");
  EndProcess(ConsoleWrite(line, length) ? 0 : 1);
}

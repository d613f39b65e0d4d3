/*
 * Prints the six meter registers in engineering units, one per line. The values come from the
 * register image, not from the meter, so ReadHoldingRegisters must have run before; a field
 * missing from the reply shows as zero.
 */
#include "core/common/console_line.h"
#include "core/modbus/registers.h"
#include "core/report/conversions.h"
#include "core/report/report.h"

namespace {

// One line: label, the converted value with two decimals, unit.
void WriteValueLine(const char* label, double value, const char* unit) {
  ConsoleString(label);
  ConsoleFixed2(value);
  ConsoleString(unit);
  ConsoleLineEnd();
  ConsoleCheckLine();
}

}  // namespace

void WriteEngineeringValues() {
  ConsoleString("- real values:");
  ConsoleLineEnd();
  ConsoleCheckLine();
  // Raw 1000, for example, becomes 1000 * 3000 / 32767, about 91.56 W.
  WriteValueLine("  P:     ", ToPower(RegisterValue(40101)), " W");
  WriteValueLine("  Q:     ", ToPower(RegisterValue(40102)), " VAr");
  WriteValueLine("  S:     ", ToPower(RegisterValue(40103)), " VA");
  WriteValueLine("  Urms:  ", ToVoltage(RegisterValue(40104)), " V");
  WriteValueLine("  Irms:  ", ToCurrent(RegisterValue(40105)), " A");
  WriteValueLine("  cosFi: ", ToCosFi(RegisterValue(40106)), "");
}

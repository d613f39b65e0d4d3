/*
 * Runs the whole program once: banner, one reading of the meter, then the raw and the converted
 * listing. Both listings print from the register image that ReadHoldingRegisters fills, so the
 * reading must come first. The port is open only around that one transaction. The run ends through
 * EndProgram, which does not return.
 */
#include "core/common/console_line.h"
#include "core/comport/comport.h"
#include "core/modbus/modbus.h"
#include "core/modbus/registers.h"
#include "core/report/report.h"
#include "core/seam.h"

namespace {

// COM1 at 9600 bit/s, 7 data bits, even parity, 1 stop bit.
constexpr uint8_t LineControl7E1 = 0x1A;
constexpr uint16_t Com1 = 0;
constexpr uint16_t Divisor9600 = 12;  // 115200 / 12
// The DT510 answers as slave 1; its measurements are holding registers 40101 to 40106.
constexpr uint8_t MeterSlave = 1;
constexpr uint16_t FirstMeterRegister = 40101;
constexpr uint16_t MeterRegisterCount = 6;

void WriteLine(const char* text) {
  ConsoleString(text);
  ConsoleLineEnd();
  ConsoleCheckLine();
}

void WriteRawValues() {
  WriteLine("- raw values:");
  for (uint16_t number = FirstMeterRegister; number < FirstMeterRegister + MeterRegisterCount;
       ++number) {
    ConsoleString("  Register #");
    ConsoleInt(number);
    ConsoleString(": ");
    ConsoleInt(RegisterValue(number));
    ConsoleLineEnd();
    ConsoleCheckLine();
  }
}

}  // namespace

void MeasurementRun() {
  WriteLine("Get measured data from old DATCON DT510 power meter device:");
  WriteLine("- RS-232:   COM1, 9600 bps, 7E1");
  // These are protocol addresses: register 40101 is 40101 - 40001 = 100.
  WriteLine("- ModBUS:   SlaveID: 1, Holding registers: 100-105");
  ComOpen(LineControl7E1, Com1, Divisor9600);
  ReadHoldingRegisters(MeterSlave, FirstMeterRegister, MeterRegisterCount);
  // With the port closed here, the release in EndProgram finds nothing left to do.
  ComClose();
  WriteRawValues();
  WriteEngineeringValues();
  EndProgram(ExitOk);
}

#include "core/common/console_line.h"
#include "core/comport/comport.h"
#include "core/modbus/hex.h"
#include "core/modbus/modbus.h"
#include "core/modbus/registers.h"
#include "core/modbus/response_echo.h"

namespace {

constexpr uint8_t ReadHoldingRegistersFunction = 3;
// Reply positions (from 1): colon, slave, function and byte count come before the data.
constexpr uint16_t FirstDataPosition = 8;
constexpr uint8_t RegisterDigits = 4;
constexpr uint8_t LineEndLength = 2;

void WriteLine(const Text& line) {
  ConsoleText(line);
  ConsoleLineEnd();
  ConsoleCheckLine();
}

}  // namespace

void ReadHoldingRegisters(uint8_t slave, uint16_t first, uint16_t count) {
  if (!PrepareRegisters(first, count)) return;

  Text body = HexStr(2, slave);
  TextAppend(body, HexStr(2, ReadHoldingRegistersFunction));
  TextAppend(body, HexStr(4, static_cast<uint16_t>(first - FirstHoldingRegister)));
  TextAppend(body, HexStr(4, count));

  Text frame;
  TextClear(frame);
  TextAppendChar(frame, ':');
  TextAppend(frame, body);
  TextAppend(frame, HexStr(2, CalcLRC(body)));

  Text line;
  TextClear(line);
  TextAppendString(line, "- request:  ");
  TextAppend(line, frame);
  WriteLine(line);

  TextAppendString(frame, "\r\n");
  ComSendString(frame);
  const Text reply = ComReceiveString();

  // Fields are taken by position; one that is cut off or not hexadecimal reads as 0.
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t number = first + i;
    if (number > LastHoldingRegister) break;
    const uint32_t pos = FirstDataPosition + RegisterDigits * i;
    const uint16_t value =
        pos > TextCapacity ? 0 : ReadHexField(reply, static_cast<uint16_t>(pos), RegisterDigits);
    SetRegister(static_cast<uint16_t>(number), static_cast<int16_t>(value));
  }

  // The last two characters are the line end of a complete reply, whatever they hold.
  const uint8_t shown = reply.length < LineEndLength
                            ? reply.length
                            : static_cast<uint8_t>(reply.length - LineEndLength);
  TextClear(line);
  TextAppendString(line, "- response: ");
  AppendPrintable(line, reply, shown);
  WriteLine(line);
}

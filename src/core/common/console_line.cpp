/*
 * Pieces, numbers formatted first, collect in one static buffer that the line end writes out and
 * empties; a failed write is only remembered until the check ends the program.
 */
#include "core/common/console_line.h"

#include "core/common/decimal.h"
#include "core/seam.h"

namespace {

char LineBuffer[ConsoleLineMax];
uint16_t LineLength;
bool LineFailed;

// Pieces beyond the longest line are dropped; CR LF always has room.
void Append(const char* bytes, uint16_t count) {
  for (uint16_t i = 0; i < count && LineLength < TextCapacity; ++i)
    LineBuffer[LineLength++] = bytes[i];
}

}  // namespace

void ConsoleText(const Text& text) {
  Append(text.chars, text.length);
}

void ConsoleString(const char* text) {
  uint16_t count = 0;
  while (text[count] != '\0') ++count;
  Append(text, count);
}

void ConsoleInt(int32_t value) {
  char digits[IntTextMax];
  Append(digits, FormatInt(value, digits));
}

void ConsoleFixed2(double value) {
  char digits[Fixed2TextMax];
  Append(digits, FormatFixed2(value, digits));
}

void ConsoleLineEnd() {
  LineBuffer[LineLength++] = '\r';
  LineBuffer[LineLength++] = '\n';
  // A later line that succeeds does not clear the failure; only ConsoleStartup does.
  if (!ConsoleWrite(LineBuffer, LineLength)) LineFailed = true;
  // Emptied after a failed write too, so the next line does not begin with the lost one.
  LineLength = 0;
}

void ConsoleCheckLine() {
  if (LineFailed) EndProgram(ExitConsoleFailed);
}

void ConsoleStartup() {
  LineLength = 0;
  LineFailed = false;
}

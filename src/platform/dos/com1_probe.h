// Whether a UART answers at COM1's address, asked before the program touches anything.
#pragma once

#include <stdint.h>

// Writes two values to COM1's line control register and reads each back, with a write of the
// value's complement to port 80h between, then puts the register's old value back. Where no
// UART decodes 03F8h to 03FFh, a read gives what the floating bus holds, not the value written.
bool Com1Answers();

// One line on DOS's standard error handle, which '>' does not redirect.
void DosErrorLine(const char* line, uint16_t count);

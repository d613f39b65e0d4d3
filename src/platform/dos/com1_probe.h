// Whether a UART answers at COM1's address, asked before the program touches anything.
#pragma once

#include <stdint.h>

// Writes two values to COM1's line control register and reads each back, with a write of the
// value's complement to port 80h between, then puts the register's old value back. Where no
// UART decodes 03F8h to 03FFh, a read gives what the floating bus holds, not the value written.
bool Com1Answers();

// Switches a 16550A's FIFOs off (which also empties them), as a program before this one may
// have left them on. With a trigger level above 1 the received-data interrupt comes only once
// that many bytes wait, the rest only by the character timeout (4 character times without a
// byte), and the receive handler takes one byte per interrupt: the tail of a reply would reach
// it late, at one byte per timeout. Without the FIFOs a 16550A interrupts for every byte, as an
// 8250 or a 16450 does, which ignore the write.
void Com1FifoOff();

// One line on DOS's standard error handle, which '>' does not redirect.
void DosErrorLine(const char* line, uint16_t count);

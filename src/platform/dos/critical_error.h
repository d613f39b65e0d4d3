// Ctrl-Break / Ctrl-C and DOS critical errors while the program runs.
#pragma once

#include <stdint.h>

// Set by the critical error handler; ConsoleWrite clears it before each write and fails the
// write when it was set meanwhile.
extern "C" volatile uint8_t DosCriticalError;

// Points INT 23h and INT 24h at the program's handlers. DOS restores both from the program
// segment prefix when the program ends.
void HookBreakAndCriticalError();

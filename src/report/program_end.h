// Every end of the program passes here, so that the serial port is never left claimed.
#pragma once

#include <stdint.h>

// Releases the port if it is still open, then ends the process with `status`.
[[noreturn]] void EndProgram(uint8_t status);

// What the run-time start-up does before the run: all module state zero. Hosts that run the
// program more than once in one process call it before each run.
void ProgramStartup();

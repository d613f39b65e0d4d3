// Console lines: pieces are gathered and the whole line is shown when its end is written.
#pragma once

#include <stdint.h>

#include "core/common/text.h"

// The longest line: a full text and its CR LF.
constexpr uint16_t ConsoleLineMax = TextCapacity + 2;

void ConsoleText(const Text& text);
void ConsoleString(const char* text);
void ConsoleInt(int32_t value);
// Fixed notation, two decimals, no padding.
void ConsoleFixed2(double value);
// Appends CR LF and writes the line to the console.
void ConsoleLineEnd();
// Ends the program with ExitConsoleFailed when the line just ended was not written.
void ConsoleCheckLine();

// Start-up state: an empty line, no failure.
void ConsoleStartup();

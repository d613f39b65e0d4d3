// Started from Explorer (a double click, a shortcut), dt510 gets a console window of its own that
// closes the moment the program ends, before the report can be read. Then, and only then, the
// run waits for Enter at its end: not in a console that a shell or another program shares, and
// not when standard input or output is redirected.
#pragma once

#include <windows.h>

#include <cstdint>

namespace windows_host {

struct ConsoleFacts {
  DWORD processes_on_console = 0;  // as GetConsoleProcessList counts them; 0 for no console
  bool input_is_console = false;
  bool output_is_console = false;
};

ConsoleFacts ReadConsoleFacts();
// Whether the console window is this program's alone and the user sees and answers it.
bool WaitsForEnter(const ConsoleFacts& facts);
// Asks for Enter on the console and reads up to it; a stop (Ctrl-C, a closed window) ends it.
void WaitForEnter();
// Whether the program's end with `status` waits for Enter: where WaitsForEnter says so, after
// every end (the help and a usage error too) but those the console itself made (Ctrl-C,
// Ctrl-Break, the window closed: 128 and up).
bool WaitsAtTheEnd(uint8_t status, const ConsoleFacts& facts);
// At the end of the program with `status`: asks for Enter where WaitsAtTheEnd says so.
void WaitAtTheEnd(uint8_t status);

}  // namespace windows_host

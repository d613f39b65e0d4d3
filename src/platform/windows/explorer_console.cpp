/*
 * Decides from the console's process count and the two standard handles whether to hold the window
 * open at exit, then prompts and blocks for a line of input. The facts are gathered afresh at the
 * end of the run, and the decisions depend on nothing else but the status.
 */
#include "platform/windows/explorer_console.h"

#include "core/seam.h"

namespace windows_host {

namespace {

constexpr char kPrompt[] = "Press Enter to close this window.";

bool IsConsole(DWORD which) {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

}  // namespace

ConsoleFacts ReadConsoleFacts() {
  ConsoleFacts facts;
  DWORD ids[2];
  // Two slots are enough: with more processes the call still returns their number, which is not 1.
  facts.processes_on_console = GetConsoleProcessList(ids, 2);
  facts.input_is_console = IsConsole(STD_INPUT_HANDLE);
  facts.output_is_console = IsConsole(STD_OUTPUT_HANDLE);
  return facts;
}

bool WaitsForEnter(const ConsoleFacts& facts) {
  return facts.processes_on_console == 1 && facts.input_is_console && facts.output_is_console;
}

void WaitForEnter() {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD written = 0;
  WriteConsoleA(out, kPrompt, sizeof kPrompt - 1, &written, nullptr);
  const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  // The console's line input gives the characters once Enter is pressed.
  char line[64];
  DWORD read = 0;
  ReadConsoleA(in, line, sizeof line, &read, nullptr);
}

// Status 76 can wait, while 130 returns without a prompt.
bool WaitsAtTheEnd(uint8_t status, const ConsoleFacts& facts) {
  return status < ExitSignalBase && WaitsForEnter(facts);
}

void WaitAtTheEnd(uint8_t status) {
  if (WaitsAtTheEnd(status, ReadConsoleFacts())) WaitForEnter();
}

}  // namespace windows_host

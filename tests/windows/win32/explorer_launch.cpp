// Starts a console program as Explorer does: on a console of its own, with nothing else attached
// to it. Then reads that console's screen and types on its keyboard, row by row: with its
// output on the console the program must ask for Enter and stay until Enter is typed; with its
// output in a file it must end by itself. Prints what each row saw; the status is the count of
// rows that failed.
// Each row runs in a copy of this program started with a console of its own and no window (a
// console window needs a display): the copy starts the program on that console, leaves it
// before the program runs, and keeps its handles to the screen and the keyboard.
// Usage: explorer_launch PROGRAM.exe [ARGUMENTS...] (the program's path in Windows form)
#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr char kPrompt[] = "Press Enter to close this window.";
constexpr char kRowOption[] = "--row";
constexpr DWORD kPromptWaitMs = 20000;
constexpr DWORD kEndWaitMs = 10000;
constexpr DWORD kRowWaitMs = kPromptWaitMs + 2 * kEndWaitMs;
constexpr DWORD kPollMs = 50;
constexpr int kNotRun = 125;

struct Row {
  const char* name;
  bool output_to_file;
};

constexpr Row kRows[] = {
    {"output_on_the_console", false},
    {"output_to_a_file", true},
};

// One row in the copy: the console's handles, the program, and where the row's lines go.
struct Run {
  const Row& row;
  HANDLE report;
  HANDLE in = INVALID_HANDLE_VALUE;
  HANDLE out = INVALID_HANDLE_VALUE;
  HANDLE file = INVALID_HANDLE_VALUE;
  PROCESS_INFORMATION process = {};
};

void Say(const Run& run, const char* format, ...) {
  char line[512];
  int length = std::snprintf(line, sizeof line, "%s: ", run.row.name);
  va_list args;
  va_start(args, format);
  length += std::vsnprintf(line + length, sizeof line - static_cast<size_t>(length), format, args);
  va_end(args);
  if (length >= static_cast<int>(sizeof line)) length = sizeof line - 1;
  DWORD written = 0;
  WriteFile(run.report, line, static_cast<DWORD>(length), &written, nullptr);
}

bool Fail(const Run& run, const char* what) {
  Say(run, "FAILED: %s\n", what);
  return false;
}

HANDLE OpenInheritable(const char* name, DWORD disposition, DWORD flags) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  return CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     &inherit, disposition, flags, nullptr);
}

std::string OutputPath() {
  char folder[MAX_PATH];
  const DWORD length = GetTempPathA(sizeof folder, folder);
  return std::string(folder, length) + "explorer_launch.out";
}

void AddQuoted(std::string& line, const char* argument) {
  if (!line.empty()) line += ' ';
  line += '"';
  line += argument;
  line += '"';
}

std::string CommandLine(int count, char** arguments) {
  std::string line;
  for (int i = 0; i < count; ++i) AddQuoted(line, arguments[i]);
  return line;
}

bool Running(const Run& run) {
  return WaitForSingleObject(run.process.hProcess, 0) == WAIT_TIMEOUT;
}

// The program is created stopped and the copy leaves the console before it runs: the program
// attaches as it starts and finds itself alone there, as Explorer leaves it.
bool Start(Run& run, std::string command) {
  run.in = OpenInheritable("CONIN$", OPEN_EXISTING, 0);
  run.out = OpenInheritable("CONOUT$", OPEN_EXISTING, 0);
  if (run.in == INVALID_HANDLE_VALUE || run.out == INVALID_HANDLE_VALUE)
    return Fail(run, "no console of its own");
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = run.in;
  startup.hStdOutput = run.out;
  startup.hStdError = run.out;
  if (run.row.output_to_file) {
    run.file = OpenInheritable(OutputPath().c_str(), CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY);
    if (run.file == INVALID_HANDLE_VALUE) return Fail(run, "cannot create the output file");
    startup.hStdOutput = run.file;
  }
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr,
                      nullptr, &startup, &run.process)) {
    Say(run, "cannot start %s: error %lu\n", command.c_str(), GetLastError());
    return false;
  }
  FreeConsole();
  return ResumeThread(run.process.hThread) != static_cast<DWORD>(-1) ||
         Fail(run, "cannot run the program");
}

// The console's screen, one line for each of its rows, the blanks at their ends left off.
std::string ScreenText(HANDLE out) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(out, &info)) return {};
  const auto width = static_cast<size_t>(info.dwSize.X);
  std::string cells(width * static_cast<size_t>(info.dwSize.Y), ' ');
  DWORD read = 0;
  if (!ReadConsoleOutputCharacterA(out, cells.data(), static_cast<DWORD>(cells.size()), {0, 0},
                                   &read))
    return {};
  cells.resize(read);
  std::string text;
  for (size_t start = 0; start < cells.size(); start += width) {
    const std::string row = cells.substr(start, width);
    text += row.substr(0, row.find_last_not_of(' ') + 1) + '\n';
  }
  text.resize(text.find_last_not_of('\n') + 1);
  return text;
}

// The Enter key pressed and let go.
bool TypeEnter(HANDLE in) {
  INPUT_RECORD keys[2] = {};
  for (int i = 0; i < 2; ++i) {
    keys[i].EventType = KEY_EVENT;
    KEY_EVENT_RECORD& key = keys[i].Event.KeyEvent;
    key.bKeyDown = i == 0;
    key.wRepeatCount = 1;
    key.wVirtualKeyCode = VK_RETURN;
    key.wVirtualScanCode = static_cast<WORD>(MapVirtualKeyA(VK_RETURN, MAPVK_VK_TO_VSC));
    key.uChar.AsciiChar = '\r';
  }
  DWORD written = 0;
  return WriteConsoleInputA(in, keys, 2, &written) && written == 2;
}

bool EndsWithStatusZero(const Run& run) {
  if (WaitForSingleObject(run.process.hProcess, kEndWaitMs) != WAIT_OBJECT_0)
    return Fail(run, "the program did not end");
  DWORD status = 1;
  GetExitCodeProcess(run.process.hProcess, &status);
  Say(run, "ended with status %lu\n", status);
  return status == 0 || Fail(run, "status is not 0");
}

bool WaitsForEnter(const Run& run) {
  std::string screen;
  for (DWORD waited = 0; waited < kPromptWaitMs && Running(run); waited += kPollMs) {
    screen = ScreenText(run.out);
    if (screen.find(kPrompt) != std::string::npos) break;
    Sleep(kPollMs);
  }
  const bool running = Running(run);
  if (!running) screen = ScreenText(run.out);
  Say(run, "the console shows [%s]\n", screen.c_str());
  if (!running) return Fail(run, "the program ended without Enter");
  if (screen.find(kPrompt) == std::string::npos) return Fail(run, "no prompt for Enter");
  if (!TypeEnter(run.in)) return Fail(run, "cannot type Enter");
  return EndsWithStatusZero(run);
}

bool EndsByItself(const Run& run) {
  if (!EndsWithStatusZero(run)) return false;
  char text[256] = {};
  DWORD read = 0;
  SetFilePointer(run.file, 0, nullptr, FILE_BEGIN);
  ReadFile(run.file, text, sizeof text - 1, &read, nullptr);
  Say(run, "the file holds [%s]\n", text);
  return read > 0 || Fail(run, "nothing in the file");
}

// Whatever the row came to, the program does not outlive it.
void Finish(Run& run) {
  if (run.process.hProcess != nullptr) {
    if (Running(run)) {
      TerminateProcess(run.process.hProcess, 1);
      WaitForSingleObject(run.process.hProcess, INFINITE);
    }
    CloseHandle(run.process.hThread);
    CloseHandle(run.process.hProcess);
  }
  for (HANDLE handle : {run.in, run.out, run.file})
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  if (run.file != INVALID_HANDLE_VALUE) DeleteFileA(OutputPath().c_str());
}

// The copy: explorer_launch --row INDEX REPORT-HANDLE PROGRAM.exe [ARGUMENTS...]
int RunRow(const Row& row, HANDLE report, const std::string& command) {
  // The program inherits the console's handles, not the report's.
  SetHandleInformation(report, HANDLE_FLAG_INHERIT, 0);
  Run run{row, report};
  const bool ok =
      Start(run, command) && (row.output_to_file ? EndsByItself(run) : WaitsForEnter(run));
  Finish(run);
  return ok ? 0 : 1;
}

// Starts the copy for one row with a console of its own and no window, relays its lines, and
// ends it if it overstays.
bool RowHolds(size_t index, const std::string& self, const std::string& command) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  if (!CreatePipe(&read, &write, &inherit, 0)) return false;
  SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
  std::string line;
  AddQuoted(line, self.c_str());
  for (const std::string& argument : {std::string(kRowOption), std::to_string(index),
                                      std::to_string(reinterpret_cast<uintptr_t>(write)), command})
    line += ' ' + argument;
  // No standard handles: the new console is then given none to show itself on.
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  PROCESS_INFORMATION copy = {};
  const bool started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE,
                                      CREATE_NO_WINDOW, nullptr, nullptr, &startup, &copy);
  CloseHandle(write);
  DWORD status = 1;
  if (started) {
    if (WaitForSingleObject(copy.hProcess, kRowWaitMs) != WAIT_OBJECT_0) {
      std::printf("%s: FAILED: the row did not end\n", kRows[index].name);
      TerminateProcess(copy.hProcess, 1);
      WaitForSingleObject(copy.hProcess, INFINITE);
    }
    GetExitCodeProcess(copy.hProcess, &status);
    CloseHandle(copy.hThread);
    CloseHandle(copy.hProcess);
    char text[512];
    DWORD got = 0;
    while (ReadFile(read, text, sizeof text, &got, nullptr) && got > 0)
      std::fwrite(text, 1, got, stdout);
  } else {
    std::printf("%s: FAILED: cannot start the row: error %lu\n", kRows[index].name, GetLastError());
  }
  CloseHandle(read);
  return started && status == 0;
}

}  // namespace

int main(int argc, char** argv) {
  constexpr size_t kRowCount = sizeof kRows / sizeof kRows[0];
  if (argc >= 5 && std::string(argv[1]) == kRowOption) {
    const size_t index = std::strtoul(argv[2], nullptr, 10);
    const auto report = reinterpret_cast<HANDLE>(std::strtoull(argv[3], nullptr, 10));
    if (index >= kRowCount) return kNotRun;
    return RunRow(kRows[index], report, CommandLine(argc - 4, argv + 4));
  }
  if (argc < 2) {
    std::printf("usage: explorer_launch PROGRAM.exe [ARGUMENTS...]\n");
    return kNotRun;
  }
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, sizeof self);
  int failures = 0;
  for (size_t index = 0; index < kRowCount; ++index)
    if (!RowHolds(index, self, CommandLine(argc - 1, argv + 1))) ++failures;
  std::printf("%d failures\n", failures);
  return failures;
}

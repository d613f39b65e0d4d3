#include "platform/windows/console_control.h"

#include <atomic>
#include <cstdint>

#include "core/seam.h"

namespace windows_host {

namespace {

// The statuses of the signals these events stand for: SIGINT for Ctrl-C and Ctrl-Break, SIGHUP
// for the console going away.
constexpr uint8_t kExitInterrupted = ExitSignalBase + 2;
constexpr uint8_t kExitHangUp = ExitSignalBase + 1;

std::atomic<int> pending_status{0};
HANDLE wake_event = nullptr;
HANDLE main_thread = nullptr;

BOOL WINAPI OnConsoleControl(DWORD event) {
  const int status = StatusOfConsoleEvent(event);
  int none = 0;
  pending_status.compare_exchange_strong(none, status);
  SetEvent(wake_event);
  CancelSynchronousIo(main_thread);
  // The main flow releases the port and ends the process; returning would let Windows end it
  // first after a close, log-off or shut-down.
  Sleep(INFINITE);
  return TRUE;
}

}  // namespace

uint8_t StatusOfConsoleEvent(DWORD event) {
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? kExitInterrupted : kExitHangUp;
}

void InstallConsoleControl() {
  wake_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &main_thread, 0,
                  FALSE, DUPLICATE_SAME_ACCESS);
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

HANDLE WakeEvent() {
  return wake_event;
}

void EndOnPendingStop() {
  // Taken once: the release that follows passes through the port operations again.
  int status = pending_status.load();
  if (status > 0 && pending_status.compare_exchange_strong(status, -1))
    EndProgram(static_cast<uint8_t>(status));
}

}  // namespace windows_host

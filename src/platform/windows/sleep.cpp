// The delay primitive: a waitable timer and the console control event, in one wait.
#include "platform/windows/sleep.h"

#include <windows.h>

#include "platform/windows/console_control.h"

namespace windows_host {

namespace {

// Windows 10 1803 and later: a timer that keeps to the requested time instead of the 15.6 ms
// system tick. Older systems refuse the flag and get an ordinary timer.
constexpr DWORD kHighResolutionTimer = 0x00000002;  // CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
// Relative due times are negative, in units of 100 ns.
constexpr LONGLONG kTimerUnitsPerMs = 10000;

HANDLE DelayTimer() {
  static const HANDLE timer = [] {
    const HANDLE high_resolution =
        CreateWaitableTimerExW(nullptr, nullptr, kHighResolutionTimer, TIMER_ALL_ACCESS);
    return high_resolution != nullptr
               ? high_resolution
               : CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
  }();
  return timer;
}

}  // namespace

void Sleep(uint16_t ms) {
  const HANDLE timer = DelayTimer();
  LARGE_INTEGER due;
  due.QuadPart = -static_cast<LONGLONG>(ms) * kTimerUnitsPerMs;
  if (timer != nullptr && SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) {
    const HANDLE events[] = {timer, WakeEvent()};
    WaitForMultipleObjects(2, events, FALSE, INFINITE);
  } else {
    WaitForSingleObject(WakeEvent(), ms);
  }
}

}  // namespace windows_host

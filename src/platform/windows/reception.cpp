// The receive side of each port: the thread keeps one overlapped one-byte read pending and
// hands each byte to its UART, which raises the receive interrupt. The next byte is taken off
// the port only after RBR was read, so the UART never overruns; the driver's buffer holds the
// rest meanwhile. (WaitCommEvent would do, but Wine's does not work on a pseudo-terminal.)
#include "platform/windows/reception.h"

#include <cstdint>
#include <vector>

#include "platform/hosted/hosted_pc.h"
#include "platform/windows/win_error.h"

namespace windows_pc {

using hosted_pc::LineReceived;
using hosted_pc::MachineChanged;
using hosted_pc::MachineLock;
using hosted_pc::ServeInterrupts;

namespace {

struct Reception {
  int uart = 0;
  HANDLE port = INVALID_HANDLE_VALUE;
  HANDLE read_done = nullptr;
  HANDLE stop = nullptr;
  HANDLE thread = nullptr;
};

std::vector<Reception*> receptions;
bool stopping = false;  // guarded by MachineLock()

// The next byte off the line; false when reception ends: stopped, or the port is gone (a USB
// adapter pulled), and then the run goes on with what has arrived.
bool ReadByte(const Reception& reception, uint8_t& byte) {
  OVERLAPPED read{};
  read.hEvent = reception.read_done;
  ResetEvent(read.hEvent);
  DWORD got = 0;
  if (!ReadFile(reception.port, &byte, 1, nullptr, &read)) {
    if (GetLastError() != ERROR_IO_PENDING) return false;
    const HANDLE events[] = {read.hEvent, reception.stop};
    if (WaitForMultipleObjects(2, events, FALSE, INFINITE) != WAIT_OBJECT_0) {
      CancelIoEx(reception.port, &read);
      GetOverlappedResult(reception.port, &read, &got, TRUE);
      return false;
    }
  }
  // Without read timeouts a read ends only with its byte: none means the line is gone.
  return GetOverlappedResult(reception.port, &read, &got, FALSE) && got == 1;
}

DWORD WINAPI RunReception(void* context) {
  const auto* reception = static_cast<const Reception*>(context);
  uint8_t byte = 0;
  while (ReadByte(*reception, byte)) {
    std::unique_lock<std::mutex> lock(MachineLock());
    if (stopping) break;
    LineReceived(reception->uart, byte);
    MachineChanged().notify_all();
    ServeInterrupts(reception->uart, lock, stopping);
    if (stopping) break;
  }
  return 0;
}

void Free(Reception* reception) {
  if (reception->read_done != nullptr) CloseHandle(reception->read_done);
  if (reception->stop != nullptr) CloseHandle(reception->stop);
  if (reception->thread != nullptr) CloseHandle(reception->thread);
  delete reception;
}

}  // namespace

bool StartReception(int uart, HANDLE port, std::string& error) {
  auto* reception = new Reception;
  reception->uart = uart;
  reception->port = port;
  reception->read_done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  reception->stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (reception->read_done != nullptr && reception->stop != nullptr)
    reception->thread = CreateThread(nullptr, 0, RunReception, reception, 0, nullptr);
  if (reception->thread == nullptr) {
    error = "cannot start reception: " + ErrorText(GetLastError());
    Free(reception);
    return false;
  }
  receptions.push_back(reception);
  return true;
}

void StopReception() {
  {
    std::lock_guard<std::mutex> guard(MachineLock());
    stopping = true;
    MachineChanged().notify_all();
  }
  for (Reception* reception : receptions) {
    SetEvent(reception->stop);
    WaitForSingleObject(reception->thread, INFINITE);
    Free(reception);
  }
  receptions.clear();
}

}  // namespace windows_pc

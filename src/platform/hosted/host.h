// What a host (Linux, Windows) gives the hosted PC: its lines, its stop events, its delay
// and its exit.
#pragma once

#include <cstdint>

#include "platform/hosted/line.h"

namespace hosted_pc {

struct Host {
  // The line behind serial port `index`, 0 for COM1. The PC opens it at its UART's first
  // access and closes it at the end.
  Line& (*line)(int index);
  // Ends the run here when a stop (a signal, a console event) is pending.
  void (*end_on_pending_stop)();
  // Sleeps `ms` milliseconds by the host's clock, or until a stop arrives.
  void (*sleep)(uint16_t ms);
  // Ends the process and does not return; every line is closed by then.
  void (*exit)(uint8_t status);
};

}  // namespace hosted_pc

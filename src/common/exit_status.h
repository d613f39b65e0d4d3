// Exit statuses of the program on every platform.
#pragma once

#include <stdint.h>

constexpr uint8_t ExitOk = 0;
// A console line could not be written (a full disk, a closed pipe, a broken redirection).
constexpr uint8_t ExitConsoleFailed = 1;
// The host could not give us the serial device (Linux only: missing, busy, denied, not a tty).
constexpr uint8_t ExitDeviceFailed = 2;
// Ended by a signal or a break: 128 plus the signal number, as shells report it (SIGINT: 130).
constexpr uint8_t ExitSignalBase = 128;

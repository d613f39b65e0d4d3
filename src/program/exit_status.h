// The exit statuses of the programs beyond the core's own (core/seam.h), named as those are.
// The numbers are <sysexits.h>'s, which not every host has.
#pragma once

#include <stdint.h>

#include "core/seam.h"

// A command line the program does not take (EX_USAGE).
constexpr uint8_t ExitUsage = 64;
// With --check: no byte of a reply within the wait (EX_UNAVAILABLE).
constexpr uint8_t ExitNoReply = 69;
// With --check: a reply that is not the meter's valid answer (EX_PROTOCOL).
constexpr uint8_t ExitBadReply = 76;
// dt510-meter: the line it serves failed.
constexpr uint8_t ExitLineFailed = 1;

// The three kinds of line the meter serves. Each runs until a stop signal or the deadline and
// returns the tool's exit status; a setup failure is reported on stderr.
#pragma once

#include <sysexits.h>

#include "tools/dt510-meter/options.h"

namespace meter_tool {

// Exit statuses of dt510-meter.
constexpr int kMeterExitOk = 0;
constexpr int kMeterExitLineFailed = 1;
constexpr int kMeterExitUsage = EX_USAGE;

int ServePty(const Options& options, uint64_t deadline_us);
int ServeDevice(const Options& options, uint64_t deadline_us);
int ServeTcp(const Options& options, uint64_t deadline_us);

// A meter whose frames are logged on stderr when `verbose` is set.
meter::Meter MakeMeter(const Options& options);
// A usage error: the reason and a pointer to --help on stderr; returns kMeterExitUsage.
int UsageError(const std::string& reason);
// The ready line on stdout: tests wait for it before they start a client.
void AnnounceReady(const std::string& where);

}  // namespace meter_tool

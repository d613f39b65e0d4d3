// The three kinds of line the meter serves. Each runs until a stop signal or the deadline and
// returns the tool's exit status; a setup failure is reported on stderr.
#pragma once

#include "program/exit_status.h"
#include "tools/dt510-meter/options.h"

namespace meter_tool {

int ServePty(const Options& options, uint64_t deadline_us);
int ServeDevice(const Options& options, uint64_t deadline_us);
int ServeTcp(const Options& options, uint64_t deadline_us);

// A meter whose frames are logged on stderr when `verbose` is set.
meter::Meter MakeMeter(const Options& options);
// The ready line on stdout: tests wait for it before they start a client.
void AnnounceReady(const std::string& where);

}  // namespace meter_tool

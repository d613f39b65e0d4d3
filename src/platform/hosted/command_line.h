// dt510's command line on a hosted machine: the run takes --check, --format and --no-header;
// -h/--help and -V/--version answer without touching the port, and anything else is a usage
// error.
#pragma once

#include <optional>
#include <string>

#include "platform/hosted/host.h"
#include "record/run_end.h"

namespace hosted_pc {

// The status to end with at once (after the help, the version or a usage error), or none to go
// on with the run, whose options are then in `output`. `com1_error` is the reason DT510_COM1
// cannot be used, or empty.
std::optional<uint8_t> HandleCommandLine(int argc, char** argv, const Host& host,
                                         const std::string& com1_error, record::Options& output);

}  // namespace hosted_pc

// dt510's command line on Linux: the run takes --check, --format and --no-header; -h and -V
// answer without touching the port, and anything else is a usage error.
#pragma once

#include "record/run_end.h"

namespace linux_pc {

// The status to end with at once, or -1 to go on with the run, whose options are then in
// `output`. `com1_error` is the reason DT510_COM1 cannot be used, or empty.
int HandleCommandLine(int argc, char** argv, const char* com1_error, record::Options& output);

}  // namespace linux_pc

// dt510's command line on Windows: the run itself takes no arguments; --help and --version
// answer without touching the port, and anything else is a usage error.
#pragma once

namespace windows_pc {

// The status to end with at once, or -1 to go on with the run. `com1_error` is the reason
// DT510_COM1 cannot be used, or empty.
int HandleCommandLine(int argc, char** argv, const char* com1_error);

}  // namespace windows_pc

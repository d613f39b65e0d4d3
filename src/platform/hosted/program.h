// dt510 on a hosted machine, from the command line to the end of the process: the help, the
// version or a usage error; otherwise the measurement run on the hosted PC, over `host`.
#pragma once

#include "platform/hosted/host.h"

namespace hosted_pc {

[[noreturn]] void RunProgram(int argc, char** argv, Host& host);

}  // namespace hosted_pc

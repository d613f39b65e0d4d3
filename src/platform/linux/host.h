// The Linux host of the hosted program: each serial port on the host tty wired to it, signals
// as the stops, a timer for the delay, stdout written directly, _exit as the end.
#pragma once

#include "platform/hosted/host.h"

namespace linux_host {

hosted_pc::Host& TheHost();

}  // namespace linux_host

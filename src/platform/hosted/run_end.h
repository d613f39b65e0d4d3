// The end of a hosted run, once the PC has released its lines: the record is made from what the
// run wrote and received, then written, as the simulator's tools do after their run.
#pragma once

#include <cstdint>

namespace hosted_pc {

// The status to end the process with after a run that ended with `status`: after a complete
// run with --check or --format the record goes to stdout, the reason to stderr, and the status
// is --check's (1 when the record could not be written); any other end keeps its status.
uint8_t RunEnd(uint8_t status);

}  // namespace hosted_pc

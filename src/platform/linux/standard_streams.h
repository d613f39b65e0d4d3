// Descriptors 0 to 2 as the program expects them.
#pragma once

namespace linux_host {

// Reopens each closed descriptor 0 to 2 on /dev/null, read-only: nothing the program opens
// later (the tty, the wake pipe) can take the place of stdout, and a report written to a
// closed stdout still fails as a console.
void ReopenClosedStandardStreams();

}  // namespace linux_host

// dt510's command line on a hosted machine: the run takes --check, --format and --no-header;
// -h/--help and -V/--version answer without touching the port, and anything else is a usage
// error.
#pragma once

#include "record/run_end.h"

namespace hosted_pc {

// What a host adds to the texts.
struct CommandLineTexts {
  // Where COM1 is wired now and how to wire it to another device; `com1_error` is the reason
  // DT510_COM1 cannot be used, or empty.
  void (*print_wiring)(const char* com1_error);
  const char* statuses;  // the exit statuses, one line each
  // The usage error's last words: how to read another device ("for another device set ...").
  const char* another_device;
};

// The status to end with at once, or -1 to go on with the run, whose options are then in
// `output`.
int HandleCommandLine(int argc, char** argv, const char* com1_error, const CommandLineTexts& texts,
                      record::Options& output);

}  // namespace hosted_pc

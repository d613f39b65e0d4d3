// The program under test in the end-to-end table, and where it differs on purpose from the
// other host's: dt510 on a pty of the build tree, or dt510.exe under Wine with COM1 led to such
// a pty. Each test program of the table is built with one host.
#pragma once

#include <signal.h>

#include <memory>
#include <string>
#include <vector>

#include "child_process.h"

namespace e2e {

using linux_test::ChildProcess;
using linux_test::ChildSetup;
using linux_test::Exit;

// Where the two hosts differ on purpose: a row each.
struct Differences {
  const char* name;          // the first word of each row's name
  const char* com1_device;   // how the run names COM1's device; nullptr: the pty's path
  const char* com1_example;  // the help's example of DT510_COM1
  const char* line_end;      // of the lines on stderr and of --version's line
  int stop_signal;           // how an operator stops a run: SIGTERM, or Ctrl-C under Wine
  int stop_status;
  const char* disk_full;  // the reason a write to a full disk gives
  const char* no_stdout;  // ... and a write to a closed stdout
  bool shows_spin;        // a reception that spins shows in the run's CPU time
  // Holding the port beside a run (to suspend its output) takes root: the Linux run's
  // TIOCEXCL keeps out every other user.
  bool root_beside_run;
  // The character format asked of a pty: dt510 asks for 7E1 and a pty takes what it can;
  // dt510.exe asks Wine for 8N1 on a pty, which reads no framing back.
  bool asks_pty_for_8n1;
  // The tty preset to the worst state an earlier program can leave (tty_probe.h's PresetTty)
  // is taken; Wine's own port calls fail on it.
  bool takes_the_worst_tty;
};

// Wine turns SIGINT into the console's Ctrl-C event; the Windows messages are Wine's own.
// clang-format off
inline constexpr Differences kOnLinux   = {"linux", nullptr,       "DT510_COM1=/dev/ttyUSB0",
                                           "\n",    SIGTERM,       128 + SIGTERM,
                                           "No space left on device", "Bad file descriptor",
                                           true,    true,          false, true};
inline constexpr Differences kUnderWine = {"wine",  "\\\\.\\COM1", "DT510_COM1=COM5",
                                           "\r\n",  SIGINT,        128 + SIGINT,
                                           "Disk full",               "Invalid handle",
                                           false,   false,         true,  false};
// clang-format on

struct Host : Differences {
  std::string port;  // the pty that COM1 leads to, served by the far end

  // Before and after each row (Wine: a session of the test's own); false with the reason.
  bool (*begin)(std::string& error);
  void (*end)();
  // The program under test with `args`, started as `setup` says.
  std::unique_ptr<ChildProcess> (*start)(const std::vector<std::string>& args,
                                         const ChildSetup& setup);
  // After a run, with a far end still serving: the port is free and the next run gets it.
  void (*expect_port_given_back)();

  std::string Com1Device() const { return com1_device != nullptr ? com1_device : port; }
};

// The hosts this test program runs its rows on.
std::vector<const Host*> Hosts();

}  // namespace e2e

// A Wine prefix of the build tree whose COM ports lead only into the build tree. A fresh prefix
// links com1 to the machine's /dev/ttyS0, and each Wine session links every serial device it
// finds again; so the prefix's registry names COM1's path and reserves COM2 to COM255, each
// session is the test's own, and every com link is checked before any Windows program runs.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "child_process.h"

namespace wine_test {

using linux_test::ChildProcess;
using linux_test::ChildSetup;

// COM port number and the path its dosdevices link leads to.
using PortLink = std::pair<int, std::string>;

// Creates the prefix on first use (wineboot -i, a few seconds), then starts a Wine session of
// this test's own with `links` as the only COM ports. False with the reason in `error`.
bool StartSession(const std::vector<PortLink>& links, std::string& error);
// Ends the session: no Wine process of the test outlives it.
void EndSession();

// Makes `links` the prefix's only COM links; the paths must lie in the build tree.
bool LinkPorts(const std::vector<PortLink>& links, std::string& error);
// The guard before Wine runs: com1 exists and every com link leads into the build tree.
bool PortsConfined(std::string& error);

// A Windows program (an .exe path or a program of the prefix) under wine64, started only
// after the guard; nullptr with the reason in `error` when the guard refuses.
std::unique_ptr<ChildProcess> StartWine(const std::vector<std::string>& args, std::string& error,
                                        const ChildSetup& setup = {});

}  // namespace wine_test

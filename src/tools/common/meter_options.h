// --values and --scenario: the simulated meter's registers and behaviour, as dt510-sim and
// dt510-meter take them.
#pragma once

#include <string>

#include "meter/meter.h"
#include "options/cursor.h"

namespace tool {

// Takes the argument at hand when it is one of the two.
cli::Taken TakeMeterOption(cli::Cursor& cursor, meter::Settings& settings, std::string& error);
// The scenarios' names for a help text, from the meter's own list, in lines of at most 91
// columns, each after `indent` spaces, and the last ending in a line end.
std::string ScenarioHelp(size_t indent);

}  // namespace tool

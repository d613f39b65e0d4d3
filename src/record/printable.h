// Bytes as the response echo line shows them, so that a terminal cannot act on them: a control
// character or a byte from 7Fh up becomes \xNN, a backslash becomes \\.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace record {

// \xNN with two upper-case hex digits.
std::string HexEscape(uint8_t byte);

std::string Printable(std::string_view bytes);
// The same, but a backslash stays one: for Windows device names (\\.\COM5), where it is the
// name's own syntax.
std::string PrintableWindowsName(std::string_view bytes);

}  // namespace record

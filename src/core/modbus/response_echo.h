// The reply as the response echo line shows it.
#pragma once

#include "core/common/text.h"

// Appends the first `count` characters of `reply` so that a terminal cannot act on them:
// a control character or a byte from 7Fh up becomes \xNN, a backslash becomes \\. Where the
// line's limit leaves no room for a character's whole form, the line ends before it.
void AppendPrintable(Text& line, const Text& reply, uint8_t count);

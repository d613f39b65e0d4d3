// The UART's line format as a Windows COM port takes it: a DCB.
#pragma once

#include <windows.h>

#include <string>

#include "hw/line_format.h"

namespace windows_host {

// Speed, data bits, parity and stop bits of `format` into `dcb`.
void SetDcbFormat(DCB& dcb, const hw::LineFormat& format);
// Raw bytes as the line delivers them: binary, no flow control of any kind, no parity checking,
// no error or null replacement, no abort on errors. DTR and RTS keep their state, held steady
// where the port had them on handshake.
void SetDcbRaw(DCB& dcb);
// DTR and RTS held on or off.
void SetDcbModemLines(DCB& dcb, bool dtr, bool rts);
// How the port's read-back `took` differs from the `wanted` speed and framing; empty when it
// runs what was asked.
std::string FormatDifference(const DCB& wanted, const DCB& took);
// "9600 bit/s 7E1".
std::string FormatName(const DCB& dcb);

}  // namespace windows_host

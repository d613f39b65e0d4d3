/*
 * Translates a UART line format into DCB fields and compares or names such settings, all in
 * memory: nothing reaches a port until a caller passes the DCB to SetCommState. Each setter leaves
 * the fields it does not handle as they were, so a DCB read from the port can go through several
 * of them in turn.
 */
#include "platform/windows/dcb_format.h"

namespace windows_host {

namespace {

BYTE ParityOf(hw::Parity parity) {
  switch (parity) {
    case hw::Parity::kOdd:
      return ODDPARITY;
    case hw::Parity::kEven:
      return EVENPARITY;
    case hw::Parity::kMark:
      return MARKPARITY;
    case hw::Parity::kSpace:
      return SPACEPARITY;
    case hw::Parity::kNone:
      break;
  }
  return NOPARITY;
}

// LineFormat counts stop bits in halves.
constexpr uint8_t kOneAndAHalfStopBits = 3;
constexpr uint8_t kTwoStopBits = 4;

// Counts other than 3 and 4 fall back to one stop bit, so 2 halves give ONESTOPBIT.
BYTE StopBitsOf(uint8_t stop_half_bits) {
  if (stop_half_bits == kTwoStopBits) return TWOSTOPBITS;
  return stop_half_bits == kOneAndAHalfStopBits ? ONE5STOPBITS : ONESTOPBIT;
}

}  // namespace

void SetDcbFormat(DCB& dcb, const hw::LineFormat& format) {
  dcb.BaudRate = format.BitRate();
  dcb.ByteSize = format.data_bits;
  dcb.Parity = ParityOf(format.parity);
  dcb.StopBits = StopBitsOf(format.stop_half_bits);
}

void SetDcbRaw(DCB& dcb) {
  dcb.fBinary = TRUE;
  dcb.fParity = FALSE;
  dcb.fOutxCtsFlow = FALSE;
  dcb.fOutxDsrFlow = FALSE;
  // Under handshake the driver would switch DTR by itself; a line that was disabled stays off.
  if (dcb.fDtrControl == DTR_CONTROL_HANDSHAKE) dcb.fDtrControl = DTR_CONTROL_ENABLE;
  dcb.fDsrSensitivity = FALSE;
  dcb.fTXContinueOnXoff = TRUE;
  dcb.fOutX = FALSE;
  dcb.fInX = FALSE;
  dcb.fErrorChar = FALSE;
  dcb.fNull = FALSE;
  // RTS has a toggle mode besides handshake, so everything except disabled becomes a steady on.
  if (dcb.fRtsControl != RTS_CONTROL_DISABLE) dcb.fRtsControl = RTS_CONTROL_ENABLE;
  dcb.fAbortOnError = FALSE;
}

void SetDcbModemLines(DCB& dcb, bool dtr, bool rts) {
  dcb.fDtrControl = dtr ? DTR_CONTROL_ENABLE : DTR_CONTROL_DISABLE;
  dcb.fRtsControl = rts ? RTS_CONTROL_ENABLE : RTS_CONTROL_DISABLE;
}

// Speeds must match exactly: 9615 read back for 9600 counts as a difference. Flow control and
// modem lines are not compared.
std::string FormatDifference(const DCB& wanted, const DCB& took) {
  if (took.BaudRate == wanted.BaudRate && took.ByteSize == wanted.ByteSize &&
      took.Parity == wanted.Parity && took.StopBits == wanted.StopBits)
    return "";
  return "the port runs " + FormatName(took) + " instead of " + FormatName(wanted);
}

std::string FormatName(const DCB& dcb) {
  // Both tables are indexed by the DCB constants, so their order must stay: EVENPARITY is 2 and
  // picks 'E', TWOSTOPBITS is 2 and picks "2".
  static constexpr char kParityLetters[] = "NOEMS";
  static constexpr const char* kStopBits[] = {"1", "1.5", "2"};
  std::string name = std::to_string(dcb.BaudRate) + " bit/s " + std::to_string(dcb.ByteSize);
  // A value beyond the table prints as a question mark instead of reading past its end.
  name += dcb.Parity <= SPACEPARITY ? kParityLetters[dcb.Parity] : '?';
  name += dcb.StopBits <= TWOSTOPBITS ? kStopBits[dcb.StopBits] : "?";
  return name;
}

}  // namespace windows_host

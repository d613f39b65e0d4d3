// An independent reading of one measurement run: what the report must say for the text that
// the reception handed to the Modbus master, and which arrivals on the line end up in it.
// Written from the protocol and the report format alone; it shares no code with the program.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace oracle {

constexpr size_t kTextLimit = 255;
constexpr size_t kRingSlots = 8192;

using RegisterValues = std::array<int16_t, 6>;

// Registers 40101..40106 read from the received text: the four characters at positions
// 8+4i..11+4i (counted from 1) as hex digits of either case; a field with any other
// character or lying partly or wholly past the text's end reads 0.
RegisterValues ExpectedRegisters(std::string_view text);

// The response as the echo line shows it: the text less its last two characters, bytes
// below 20h and from 7Fh up as \xNN (upper-case hex), a backslash as \\.
std::string EscapedEcho(std::string_view text);
// The response echo line: "- response: " and as many whole shown bytes of EscapedEcho as fit
// in 255 characters; an escape that would not fit whole ends the line before it.
std::string EchoLine(std::string_view text);

enum class Quantity { kPower, kVoltage, kCurrent, kCosFi };
// raw scaled to full scale 3000, 367.7, 8.16 or 1 at raw 32767, by exact rational
// arithmetic, rounded to hundredths half away from zero, "-" for every negative raw.
std::string EngineeringText(Quantity quantity, int16_t raw);

// Every console line of a complete run for the received text, each ended by CR LF.
std::vector<std::string> ExpectedLines(std::string_view text);
std::string ExpectedReport(std::string_view text);

// One byte taken off the line by the PC's UART, at virtual time t_us.
struct Arrival {
  uint64_t t_us;
  uint8_t byte;
};

// The reception window of one run: a byte that the UART has taken after `open_us` (the
// receive interrupt is live) and up to `drain_us` (the 500 ms wait is over, the ring is
// drained) is in the ring; bytes outside it are not. Arrivals are sorted by time.
struct Window {
  uint64_t open_us;
  uint64_t drain_us;
};

// The line's own timeline, from its constants: 9600 bit/s, 10 bits a character (start, 7 data,
// parity, stop), the request's 17 characters, and the master's fixed wait of 500 ms.
constexpr uint64_t kBitRate = 9600;
constexpr uint64_t kBitsPerChar = 10;
constexpr uint64_t kRequestChars = 17;
constexpr uint64_t kWaitUs = 500'000;

// When the drain may come, in whole microseconds. The wait starts once the request's last
// character is in the UART's transmit holding register. That register is free as soon as the
// character before it starts being shifted out, two character times before the request's end
// on the line, and a sender that polls for it fills it before that character is done, one
// character time before the end.
struct DrainSpan {
  uint64_t earliest_us;
  uint64_t latest_us;
};
// For a request whose first start bit goes onto the line at `request_start_us`.
DrainSpan ExpectedDrain(uint64_t request_start_us);

// The text that the drain returns: everything that waited in the ring, of which the ring
// holds the newest (count mod 8192) when the reader fell 8192 or more behind, the first
// 255 of those.
std::string ReceivedText(const std::vector<Arrival>& arrivals, const Window& window);

}  // namespace oracle

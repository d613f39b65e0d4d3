// Whole reports as the program writes them, CR LF line ends included.
#pragma once

namespace spine_test {

// Holds complete console outputs as constants, so that a test can compare a run byte for byte.
// Both have 19 lines: three of banner, the request and response echoes, then two headed lists of
// six. The lists share one order, so here 1234 in 40101 gives P as 112.98 and 200 in 40106 gives
// cosFi as 0.01.
inline constexpr char kWorkedExampleReport[] =
    "Get measured data from old DATCON DT510 power meter device:\r\n"
    "- RS-232:   COM1, 9600 bps, 7E1\r\n"
    "- ModBUS:   SlaveID: 1, Holding registers: 100-105\r\n"
    "- request:  :01030064000692\r\n"
    "- response: :01030C04D2FF9C00007FFF800000C8B9\r\n"
    "- raw values:\r\n"
    "  Register #40101: 1234\r\n"
    "  Register #40102: -100\r\n"
    "  Register #40103: 0\r\n"
    "  Register #40104: 32767\r\n"
    "  Register #40105: -32768\r\n"
    "  Register #40106: 200\r\n"
    "- real values:\r\n"
    "  P:     112.98 W\r\n"
    "  Q:     -9.16 VAr\r\n"
    "  S:     0.00 VA\r\n"
    "  Urms:  367.70 V\r\n"
    "  Irms:  -8.16 A\r\n"
    "  cosFi: 0.01\r\n";

// With no reply the response line still keeps the space before its CR LF, and the registers list
// as zero.
inline constexpr char kSilentMeterReport[] =
    "Get measured data from old DATCON DT510 power meter device:\r\n"
    "- RS-232:   COM1, 9600 bps, 7E1\r\n"
    "- ModBUS:   SlaveID: 1, Holding registers: 100-105\r\n"
    "- request:  :01030064000692\r\n"
    "- response: \r\n"
    "- raw values:\r\n"
    "  Register #40101: 0\r\n"
    "  Register #40102: 0\r\n"
    "  Register #40103: 0\r\n"
    "  Register #40104: 0\r\n"
    "  Register #40105: 0\r\n"
    "  Register #40106: 0\r\n"
    "- real values:\r\n"
    "  P:     0.00 W\r\n"
    "  Q:     0.00 VAr\r\n"
    "  S:     0.00 VA\r\n"
    "  Urms:  0.00 V\r\n"
    "  Irms:  0.00 A\r\n"
    "  cosFi: 0.00\r\n";

}  // namespace spine_test

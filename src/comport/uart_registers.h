// The 8250 UART's registers, as offsets from its base port, and their bits.
#pragma once

#include <stdint.h>

constexpr uint16_t UartRbr = 0;  // receive buffer (read, DLAB 0)
constexpr uint16_t UartThr = 0;  // transmit holding (write, DLAB 0)
constexpr uint16_t UartDll = 0;  // divisor latch low (DLAB 1)
constexpr uint16_t UartDlm = 1;  // divisor latch high (DLAB 1)
constexpr uint16_t UartIer = 1;  // interrupt enable (DLAB 0)
constexpr uint16_t UartIir = 2;  // interrupt identification (read)
constexpr uint16_t UartLcr = 3;  // line control
constexpr uint16_t UartMcr = 4;  // modem control
constexpr uint16_t UartLsr = 5;  // line status
constexpr uint16_t UartMsr = 6;  // modem status
constexpr uint16_t UartScr = 7;  // scratch

// IER
constexpr uint8_t IerReceivedData = 0x01;
constexpr uint8_t IerTransmitEmpty = 0x02;
constexpr uint8_t IerLineStatus = 0x04;
constexpr uint8_t IerModemStatus = 0x08;

// IIR
constexpr uint8_t IirNoInterrupt = 0x01;
constexpr uint8_t IirIdMask = 0x06;
constexpr uint8_t IirLineStatus = 0x06;
constexpr uint8_t IirReceivedData = 0x04;
constexpr uint8_t IirTransmitEmpty = 0x02;
constexpr uint8_t IirModemStatus = 0x00;

// LCR
constexpr uint8_t LcrWordLengthMask = 0x03;  // 0..3: 5..8 data bits
constexpr uint8_t LcrStopBits = 0x04;        // 2 stop bits (1.5 with 5 data bits)
constexpr uint8_t LcrParityEnable = 0x08;
constexpr uint8_t LcrEvenParity = 0x10;
constexpr uint8_t LcrStickParity = 0x20;
constexpr uint8_t LcrBreak = 0x40;
constexpr uint8_t LcrDlab = 0x80;  // divisor latch access

// MCR
constexpr uint8_t McrDtr = 0x01;
constexpr uint8_t McrRts = 0x02;
constexpr uint8_t McrOut1 = 0x04;
constexpr uint8_t McrOut2 = 0x08;  // gates the UART's interrupt onto the PC's IRQ line
constexpr uint8_t McrLoopback = 0x10;

// LSR
constexpr uint8_t LsrDataReady = 0x01;
constexpr uint8_t LsrOverrun = 0x02;
constexpr uint8_t LsrParityError = 0x04;
constexpr uint8_t LsrFramingError = 0x08;
constexpr uint8_t LsrBreak = 0x10;
constexpr uint8_t LsrThre = 0x20;  // transmit holding register empty
constexpr uint8_t LsrTemt = 0x40;  // transmitter empty

// MSR
constexpr uint8_t MsrDeltaCts = 0x01;
constexpr uint8_t MsrDeltaDsr = 0x02;
constexpr uint8_t MsrTrailingRi = 0x04;
constexpr uint8_t MsrDeltaDcd = 0x08;
constexpr uint8_t MsrCts = 0x10;
constexpr uint8_t MsrDsr = 0x20;
constexpr uint8_t MsrRi = 0x40;
constexpr uint8_t MsrDcd = 0x80;

// The PC's UART clock: 1.8432 MHz / 16.
constexpr uint32_t UartBaseRate = 115200;

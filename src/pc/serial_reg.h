// The PC's 8250 UART: its registers as offsets from the base port, and their bits, named as
// Linux's <linux/serial_reg.h> names them. The 8250 has no FIFO: FCR writes are ignored and
// the IIR's bits 3 and up read 0; a 16550A's FIFOs are off while FCR bit 0 is 0.
#pragma once

#include <stdint.h>

constexpr uint8_t UART_RX = 0;   // In: receive buffer (DLAB=0)
constexpr uint8_t UART_TX = 0;   // Out: transmit holding (DLAB=0)
constexpr uint8_t UART_DLL = 0;  // Out: divisor latch low (DLAB=1)
constexpr uint8_t UART_DLM = 1;  // Out: divisor latch high (DLAB=1)
constexpr uint8_t UART_IER = 1;  // Out: interrupt enable (DLAB=0)
constexpr uint8_t UART_IIR = 2;  // In: interrupt identification
constexpr uint8_t UART_FCR = 2;  // Out: FIFO control (16550A)
constexpr uint8_t UART_LCR = 3;  // Out: line control
constexpr uint8_t UART_MCR = 4;  // Out: modem control
constexpr uint8_t UART_LSR = 5;  // In: line status
constexpr uint8_t UART_MSR = 6;  // In: modem status
constexpr uint8_t UART_SCR = 7;  // I/O: scratch

constexpr uint8_t UART_IER_MSI = 0x08;   // modem status interrupt
constexpr uint8_t UART_IER_RLSI = 0x04;  // receiver line status interrupt
constexpr uint8_t UART_IER_THRI = 0x02;  // transmitter holding register empty interrupt
constexpr uint8_t UART_IER_RDI = 0x01;   // receiver data interrupt

constexpr uint8_t UART_IIR_NO_INT = 0x01;  // no interrupts pending
constexpr uint8_t UART_IIR_ID = 0x0e;      // mask for the interrupt ID (bit 3 reads 0 on an 8250)
constexpr uint8_t UART_IIR_MSI = 0x00;     // modem status interrupt
constexpr uint8_t UART_IIR_THRI = 0x02;    // transmitter holding register empty
constexpr uint8_t UART_IIR_RDI = 0x04;     // receiver data interrupt
constexpr uint8_t UART_IIR_RLSI = 0x06;    // receiver line status interrupt

constexpr uint8_t UART_LCR_DLAB = 0x80;    // divisor latch access bit
constexpr uint8_t UART_LCR_SBC = 0x40;     // set break control
constexpr uint8_t UART_LCR_SPAR = 0x20;    // stick parity
constexpr uint8_t UART_LCR_EPAR = 0x10;    // even parity select
constexpr uint8_t UART_LCR_PARITY = 0x08;  // parity enable
constexpr uint8_t UART_LCR_STOP = 0x04;    // stop bits: 0=1 bit, 1=2 bits (1.5 with 5 data bits)
constexpr uint8_t UART_LCR_WLEN = 0x03;    // word length: 0 to 3 for 5 to 8 data bits
constexpr uint8_t UART_LCR_WLEN5 = 0x00;
constexpr uint8_t UART_LCR_WLEN6 = 0x01;
constexpr uint8_t UART_LCR_WLEN7 = 0x02;
constexpr uint8_t UART_LCR_WLEN8 = 0x03;

constexpr uint8_t UART_MCR_LOOP = 0x10;  // enable loopback test mode
constexpr uint8_t UART_MCR_OUT2 = 0x08;  // Out2 complement: gates the interrupt onto the IRQ line
constexpr uint8_t UART_MCR_OUT1 = 0x04;  // Out1 complement
constexpr uint8_t UART_MCR_RTS = 0x02;   // RTS complement
constexpr uint8_t UART_MCR_DTR = 0x01;   // DTR complement

constexpr uint8_t UART_LSR_TEMT = 0x40;  // transmitter empty
constexpr uint8_t UART_LSR_THRE = 0x20;  // transmit-hold-register empty
constexpr uint8_t UART_LSR_BI = 0x10;    // break interrupt indicator
constexpr uint8_t UART_LSR_FE = 0x08;    // frame error indicator
constexpr uint8_t UART_LSR_PE = 0x04;    // parity error indicator
constexpr uint8_t UART_LSR_OE = 0x02;    // overrun error indicator
constexpr uint8_t UART_LSR_DR = 0x01;    // receiver data ready

constexpr uint8_t UART_MSR_DCD = 0x80;   // data carrier detect
constexpr uint8_t UART_MSR_RI = 0x40;    // ring indicator
constexpr uint8_t UART_MSR_DSR = 0x20;   // data set ready
constexpr uint8_t UART_MSR_CTS = 0x10;   // clear to send
constexpr uint8_t UART_MSR_DDCD = 0x08;  // delta DCD
constexpr uint8_t UART_MSR_TERI = 0x04;  // trailing edge ring indicator
constexpr uint8_t UART_MSR_DDSR = 0x02;  // delta DSR
constexpr uint8_t UART_MSR_DCTS = 0x01;  // delta CTS

// The PC's UART clock, 1.8432 MHz, divided by 16: the bit rate of divisor 1.
constexpr uint32_t UART_BASE_BAUD = 115200;

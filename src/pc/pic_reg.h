// The PC's master 8259 interrupt controller at ports 20h and 21h, named as Linux's
// <asm/i8259.h> names its ports.
#pragma once

#include <stdint.h>

constexpr uint16_t PIC_MASTER_CMD = 0x20;  // ICW1, OCW2, OCW3 on write; IRR or ISR on read
constexpr uint16_t PIC_MASTER_IMR = 0x21;  // interrupt mask: bit n set masks IRQ n; ICW2 to ICW4

constexpr uint8_t PIC_ICW1 = 0x10;         // on the command port: initialisation starts
constexpr uint8_t PIC_ICW1_ICW4 = 0x01;    // ICW4 follows
constexpr uint8_t PIC_ICW1_SINGLE = 0x02;  // no cascade: no ICW3
constexpr uint8_t PIC_ICW2_VECTOR = 0xF8;  // the vector of IRQ 0; the low 3 bits are the IRQ's
constexpr uint8_t PIC_OCW2_EOI = 0x20;     // end of interrupt
constexpr uint8_t PIC_OCW2_SL = 0x40;      // specific: the level in bits 0-2
constexpr uint8_t PIC_OCW2_LEVEL = 0x07;
constexpr uint8_t PIC_OCW3 = 0x08;      // on the command port: OCW3
constexpr uint8_t PIC_OCW3_RR = 0x02;   // read register command
constexpr uint8_t PIC_OCW3_RIS = 0x01;  // with RR: read ISR (else IRR)

// The non-specific end of interrupt, OCW2 with only EOI set.
constexpr uint8_t PIC_EOI = PIC_OCW2_EOI;
// As the BIOS programs the master 8259: IRQ n arrives on interrupt vector n + 8.
constexpr uint8_t PIC_MASTER_VECTOR_BASE = 0x08;

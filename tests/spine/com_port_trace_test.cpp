// ComOpen and ComClose as the bus sees them.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/comport/comport.h"
#include "core/comport/comport_internal.h"
#include "core/seam.h"
#include "expected_reports.h"
#include "pc.h"
#include "pc/serial_reg.h"
#include "platform/sim/run_program.h"

namespace spine_test {
namespace {

TEST(ComPortTrace, OpenCom1At9600In7E1AndCloseIt) {
  Pc pc;
  pc.m.trace.enabled = true;
  ComOpen(0x1A, 0, 12);
  // The old vector saved before interrupts go off; they stay off from the first UART access
  // until the handler is installed and the IRQ unmasked.
  const std::vector<sim::Access> open = {GetVector(0x0C, hw::PcBoard::BiosVector(0x0C)),
                                         Cli(),
                                         R(0x3F8, 0x00, "RBR"),
                                         W(0x3FB, 0x1A, "LCR"),
                                         R(0x3FC, 0x00, "MCR"),
                                         W(0x3FC, 0x0A, "MCR"),
                                         R(0x3F8, 0x00, "RBR"),
                                         R(0x3FE, 0x00, "MSR"),
                                         R(0x3FD, 0x60, "LSR"),
                                         R(0x3FA, 0x01, "IIR"),
                                         R(0x3FB, 0x1A, "LCR"),
                                         W(0x3FB, 0x9A, "LCR"),
                                         W(0x3F8, 0x0C, "DLL"),
                                         W(0x3F9, 0x00, "DLM"),
                                         W(0x3FB, 0x1A, "LCR"),
                                         W(0x3F9, 0x01, "IER"),
                                         SetVector(0x0C, hw::PcBoard::kReceiveEntry),
                                         R(0x21, 0xB8, "PIC_IMR"),
                                         W(0x21, 0xA8, "PIC_IMR"),
                                         Sti()};
  EXPECT_EQ(pc.m.trace.accesses, open);
  EXPECT_EQ(pc.m.vectors[0x0C], hw::PcBoard::kReceiveEntry);
  EXPECT_TRUE(pc.m.interrupt_flag);

  pc.m.trace.accesses.clear();
  ComClose();
  // Interrupts stay on: the UART's interrupt off first, then the IRQ masked, and only then the
  // old vector back, so that a request already on its way still finds the handler.
  const std::vector<sim::Access> close = {W(0x3F9, 0x00, "IER"), R(0x21, 0xA8, "PIC_IMR"),
                                          W(0x21, 0xB8, "PIC_IMR"),
                                          SetVector(0x0C, hw::PcBoard::BiosVector(0x0C))};
  EXPECT_EQ(pc.m.trace.accesses, close);
  EXPECT_EQ(pc.m.vectors[0x0C], hw::PcBoard::BiosVector(0x0C));
}

// The first access at or after `from` that writes `value` to `port`, or reads `port` when
// `value` is negative; the trace's end when there is none.
std::vector<sim::Access>::const_iterator Find(const std::vector<sim::Access>& trace,
                                              std::vector<sim::Access>::const_iterator from,
                                              uint16_t port, int value = -1) {
  return std::find_if(from, trace.end(), [&](const sim::Access& a) {
    return a.port == port && (value < 0 ? !a.write : a.write && a.value == value);
  });
}

// With IRQ 4 unmasked before the run, a byte that reaches the UART after the line set-up's
// last RBR read and before IER is written raises its interrupt as soon as IER is: interrupts
// must still be off then, until the handler owns the vector. The byte is then the first of the
// reply's text, and the meter's reply follows it whole.
TEST(ComPortTrace, AByteDuringTheSetUpWaitsForTheHandler) {
  sim::RunOptions options;
  options.pc.imr = 0xA8;  // the BIOS's mask with IRQ 4 unmasked
  options.meter->values = {1234, 0xFF9C, 0, 32767, 0x8000, 200};
  options.trace = true;
  const sim::RunResult plain = sim::RunProgram(options);
  const auto first_rbr = Find(plain.trace, plain.trace.begin(), 0x3F8);
  const auto last_rbr = Find(plain.trace, first_rbr + 1, 0x3F8);
  const auto ier = Find(plain.trace, last_rbr, 0x3F9, 0x01);
  ASSERT_NE(ier, plain.trace.end());
  const uint64_t between_us = (last_rbr->t_us + ier->t_us) / 2;
  ASSERT_GT(between_us, last_rbr->t_us);
  ASSERT_LT(between_us, ier->t_us);

  options.script = {{between_us, 'X'}};
  const sim::RunResult r = sim::RunProgram(options);
  EXPECT_EQ(r.status, ExitOk);
  const std::vector<std::string> lines = Lines(r.console);
  ASSERT_GT(lines.size(), 4u);
  EXPECT_EQ(lines[4], "- response: X" + fixtures::kWorkedExampleReply);
  EXPECT_EQ(r.interrupts_taken, 1 + fixtures::kWorkedExampleReply.size() + 2);
}

// A port index beyond the tables, or an IRQ beyond the master 8259, names nothing: no port is
// touched, no vector changes and the port stays closed, so that the close and the release
// have nothing to do, even after an earlier open and close of COM1.
struct UntouchedCase {
  const char* name;
  bool com1_before;  // COM1 opened and closed before, untraced
  void (*after_open)();
};

class ComPortOutsideTheTables : public testing::TestWithParam<UntouchedCase> {};

TEST_P(ComPortOutsideTheTables, LeavesTheMachineUntouched) {
  const UntouchedCase& c = GetParam();
  Pc pc;
  if (c.com1_before) {
    ComOpen(0x1A, 0, 12);
    ComClose();
  }
  pc.m.trace.enabled = true;
  const auto vectors = pc.m.vectors;
  const uint8_t imr = pc.m.pic.imr();
  ComOpen(0x1A, 4, 12);
  EXPECT_FALSE(ComIsOpen);
  c.after_open();
  EXPECT_EQ(pc.m.trace.accesses, std::vector<sim::Access>{});
  EXPECT_EQ(pc.m.vectors, vectors);
  EXPECT_EQ(pc.m.pic.imr(), imr);
  EXPECT_TRUE(pc.m.interrupt_flag);
}

INSTANTIATE_TEST_SUITE_P(Cases, ComPortOutsideTheTables,
                         testing::Values(UntouchedCase{"Release", false,
                                                       [] {
                                                         IrqEnable(9);
                                                         IrqDisable(9);
                                                         ComRelease();
                                                       }},
                                         UntouchedCase{"Close", false, [] { ComClose(); }},
                                         UntouchedCase{"CloseAfterCom1", true, [] { ComClose(); }}),
                         [](const testing::TestParamInfo<UntouchedCase>& p) {
                           return p.param.name;
                         });

struct OpenCase {
  const char* name;
  uint8_t line_control;
  uint16_t port_index;
  uint16_t divisor;
  uint8_t mcr_before;
  uint8_t imr_before;
  // What the UART and the 8259 are left with.
  uint16_t base;
  uint8_t vector;
  uint8_t lcr;
  uint8_t dll;
  uint8_t dlm;
  uint8_t mcr;
  uint8_t mask_bit;
};

class ComOpenVariants : public testing::TestWithParam<OpenCase> {};

// The writes to one register, in order.
std::vector<uint8_t> Writes(const std::vector<sim::Access>& trace, uint16_t port) {
  std::vector<uint8_t> values;
  for (const sim::Access& a : trace) {
    if (a.write && a.port == port) values.push_back(a.value);
  }
  return values;
}

TEST_P(ComOpenVariants, ProgramsTheUartAndCloseLeavesTheIrqMaskedAndTheVectorBack) {
  const OpenCase& c = GetParam();
  sim::SimulatedPcConfig config;
  config.mcr = c.mcr_before;
  config.imr = c.imr_before;
  Pc pc(config);
  const auto& ports = hw::kPcSerialPorts;
  const size_t com = static_cast<size_t>(
      std::find_if(ports.begin(), ports.end(), [&](const auto& p) { return p.base == c.base; }) -
      ports.begin());
  ASSERT_LT(com, ports.size());
  hw::Uart8250& uart = pc.m.uarts[com];
  pc.m.trace.enabled = true;

  ComOpen(c.line_control, c.port_index, c.divisor);
  const auto& trace = pc.m.trace.accesses;
  EXPECT_EQ(Writes(trace, static_cast<uint16_t>(c.base + UART_LCR)),
            (std::vector<uint8_t>{c.lcr, static_cast<uint8_t>(c.lcr | UART_LCR_DLAB), c.lcr}));
  EXPECT_EQ(Writes(trace, static_cast<uint16_t>(c.base + UART_MCR)), std::vector<uint8_t>{c.mcr});
  EXPECT_EQ(Writes(trace, c.base), std::vector<uint8_t>{c.dll});
  EXPECT_EQ(Writes(trace, static_cast<uint16_t>(c.base + 1)), (std::vector<uint8_t>{c.dlm, 0x01}));
  EXPECT_EQ(pc.m.vectors[c.vector], hw::PcBoard::kReceiveEntry);
  EXPECT_EQ(pc.m.pic.imr(), c.imr_before & ~c.mask_bit);

  ComClose();
  EXPECT_EQ(pc.m.vectors[c.vector], hw::PcBoard::BiosVector(c.vector));
  EXPECT_EQ(pc.m.pic.imr(), c.imr_before | c.mask_bit);  // masked, even if it was not before
  EXPECT_EQ(uart.ier(), 0x00);
  EXPECT_EQ(uart.lcr(), c.lcr);
  EXPECT_EQ(uart.divisor(), c.dll | c.dlm << 8);
  EXPECT_EQ(uart.mcr(), c.mcr);
}

INSTANTIATE_TEST_SUITE_P(Cases, ComOpenVariants,
                         testing::Values(OpenCase{"Com1", 0x1A, 0, 12, 0x00, 0xB8, 0x3F8, 0x0C,
                                                  0x1A, 0x0C, 0x00, 0x0A, 0x10},
                                         // The only row whose line control has DLAB set: it
                                         // alone guards that ComOpen clears it.
                                         OpenCase{"Dlab9AhIsCleared", 0x9A, 0, 12, 0x00, 0xB8,
                                                  0x3F8, 0x0C, 0x1A, 0x0C, 0x00, 0x0A, 0x10},
                                         // The only row with modem control bits on before:
                                         // it alone guards that MCR keeps only DTR of them.
                                         OpenCase{"McrKeepsOnlyDtr", 0x1A, 0, 12, 0x1F, 0xB8, 0x3F8,
                                                  0x0C, 0x1A, 0x0C, 0x00, 0x0B, 0x10},
                                         OpenCase{"Divisor384", 0x03, 0, 384, 0x00, 0xB8, 0x3F8,
                                                  0x0C, 0x03, 0x80, 0x01, 0x0A, 0x10},
                                         OpenCase{"Com2OnIrq3", 0x1A, 1, 12, 0x00, 0xB8, 0x2F8,
                                                  0x0B, 0x1A, 0x0C, 0x00, 0x0A, 0x08},
                                         OpenCase{"IrqUnmaskedBefore", 0x1A, 0, 12, 0x00, 0x00,
                                                  0x3F8, 0x0C, 0x1A, 0x0C, 0x00, 0x0A, 0x10},
                                         OpenCase{"Index2Is02E8h", 0x1A, 2, 12, 0x00, 0xB8, 0x2E8,
                                                  0x0C, 0x1A, 0x0C, 0x00, 0x0A, 0x10},
                                         OpenCase{"Index3Is03E8hOnIrq3", 0x1A, 3, 12, 0x00, 0xB8,
                                                  0x3E8, 0x0B, 0x1A, 0x0C, 0x00, 0x0A, 0x08}),
                         [](const testing::TestParamInfo<OpenCase>& p) { return p.param.name; });

}  // namespace
}  // namespace spine_test

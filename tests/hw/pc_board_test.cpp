// The board the simulated and the hosted PC build on, wired as a PC: each serial port raises
// the IRQ the PC gives it, and an interrupt that no program claimed gets the BIOS's treatment.
// Ports, IRQs, vectors and bits are the PC's and the chips' own numbers.
#include "hw/pc_board.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

namespace {

constexpr uint16_t kPicCommand = 0x20;
constexpr uint16_t kPicMask = 0x21;
constexpr uint8_t kEoi = 0x20;
// 8250 offsets: RBR 0, IER 1, MCR 4, LSR 5. IER 01h enables received data; MCR 08h is OUT2,
// which gates the UART's interrupt onto its IRQ line; LSR 01h is data ready.
constexpr uint16_t kRbr = 0;
constexpr uint16_t kIer = 1;
constexpr uint16_t kMcr = 4;
constexpr uint16_t kLsr = 5;

// COM1 to COM4; the BIOS puts IRQ n on vector 8 + n.
struct Port {
  uint16_t base;
  unsigned irq;
  uint8_t vector;
};
constexpr Port kPorts[] = {
    {0x03F8, 4, 0x0C}, {0x02F8, 3, 0x0B}, {0x03E8, 4, 0x0C}, {0x02E8, 3, 0x0B}};

// The port's UART set to interrupt on received data, its IRQ unmasked.
void EnableReceiveInterrupt(hw::PcBoard& board, const Port& port) {
  board.bus.Out(static_cast<uint16_t>(port.base + kIer), 0x01);
  board.bus.Out(static_cast<uint16_t>(port.base + kMcr), 0x08);
  board.bus.Out(kPicMask, static_cast<uint8_t>(board.bus.In(kPicMask) & ~(1u << port.irq)));
}

TEST(PcBoard, EachPortsByteRaisesItsIrqAndLandsInItsReceiveBuffer) {
  for (size_t index = 0; index < std::size(kPorts); ++index) {
    const Port& port = kPorts[index];
    SCOPED_TRACE(port.base);
    hw::PcBoard board(false);
    EnableReceiveInterrupt(board, port);
    board.vectors[port.vector] = hw::PcBoard::kReceiveEntry;
    const auto byte = static_cast<uint8_t>(0x41 + index);
    board.uarts[index].Receive(byte, 0);

    EXPECT_EQ(board.pic.irr(), 1u << port.irq);
    std::vector<uint8_t> received;
    board.TakeInterrupts(
        [&] {
          for (const Port& other : kPorts) {
            if (other.base == port.base) continue;
            EXPECT_EQ(board.bus.In(static_cast<uint16_t>(other.base + kLsr)) & 0x01, 0)
                << "data ready at " << other.base;
          }
          received.push_back(board.bus.In(static_cast<uint16_t>(port.base + kRbr)));
          board.bus.Out(kPicCommand, kEoi);
        },
        [] {});
    EXPECT_EQ(received, std::vector<uint8_t>{byte});
    EXPECT_EQ(board.interrupts_taken, 1u);
    EXPECT_EQ(board.pic.isr(), 0);
    EXPECT_TRUE(board.interrupt_flag);
  }
}

// An AT BIOS masks an IRQ that nobody handles, so that it cannot come again, and ends it.
TEST(PcBoard, AnUnclaimedIrqIsMaskedAndEnded) {
  for (size_t index = 0; index < 2; ++index) {
    const Port& port = kPorts[index];
    SCOPED_TRACE(port.irq);
    hw::PcBoard board(false);
    EnableReceiveInterrupt(board, port);
    const uint8_t imr = board.bus.In(kPicMask);
    board.uarts[index].Receive('x', 0);
    int handled = 0;
    board.TakeInterrupts([&] { ++handled; }, [] {});
    EXPECT_EQ(handled, 0);
    EXPECT_EQ(board.interrupts_taken, 1u);
    EXPECT_EQ(board.bus.In(kPicMask), imr | (1u << port.irq));
    EXPECT_EQ(board.pic.isr(), 0);
    EXPECT_FALSE(board.InterruptDue()) << "the UART still requests, masked";
    EXPECT_EQ(board.vectors[port.vector], hw::PcBoard::BiosVector(port.vector));
  }
}

// IRQ 7 with nothing in service is the 8259's answer to a request that went away before the
// acknowledge: no mask, and no end of interrupt, which would end a real one in service.
TEST(PcBoard, ASpuriousIrq7IsLeftAlone) {
  hw::PcBoard board(false);
  EnableReceiveInterrupt(board, kPorts[0]);
  board.uarts[0].Receive('x', 0);
  EXPECT_EQ(board.Acknowledge(), 0x0C);  // IRQ 4 in service
  const uint8_t imr = board.bus.In(kPicMask);
  board.BiosInterrupt(0x0F);
  EXPECT_EQ(board.pic.isr(), 0x10);
  EXPECT_EQ(board.bus.In(kPicMask), imr);
  // A vector that no IRQ of the 8259 arrives on leaves the 8259 alone too.
  for (const uint8_t vector : {uint8_t{0x03}, uint8_t{0x21}}) {
    board.BiosInterrupt(vector);
    EXPECT_EQ(board.pic.isr(), 0x10) << int{vector};
    EXPECT_EQ(board.bus.In(kPicMask), imr) << int{vector};
  }
}

// Each UART decodes the eight ports from its base, the 8259 20h and 21h; the ports next to
// them (on a PC: the floppy controller's and others this board lacks) reach nothing and read
// FFh, the open bus.
TEST(PcBoard, TheBusDecodesEachUartsEightPortsAndThePic) {
  hw::PcBoard board(false);
  for (size_t i = 0; i < std::size(kPorts); ++i) {
    SCOPED_TRACE(i);
    for (uint8_t offset = 0; offset < 8; ++offset) {
      const hw::BusTarget target = board.bus.Decode(static_cast<uint16_t>(kPorts[i].base + offset));
      EXPECT_EQ(target.uart, &board.uarts[i]);
      EXPECT_EQ(target.offset, offset);
    }
    for (const uint16_t outside :
         {static_cast<uint16_t>(kPorts[i].base - 1), static_cast<uint16_t>(kPorts[i].base + 8)}) {
      EXPECT_EQ(board.bus.Decode(outside).uart, nullptr) << outside;
      EXPECT_EQ(board.bus.In(outside), 0xFF) << outside;
    }
  }
  EXPECT_TRUE(board.bus.Decode(kPicCommand).pic);
  EXPECT_EQ(board.bus.Decode(kPicMask).offset, 1);
  EXPECT_EQ(board.bus.In(kPicMask), 0xB8);  // the mask the BIOS left
  for (const uint16_t nothing : {uint16_t{0x001F}, uint16_t{0x0022}, uint16_t{0x0400}}) {
    EXPECT_FALSE(board.bus.Decode(nothing).pic) << nothing;
    EXPECT_EQ(board.bus.Decode(nothing).uart, nullptr) << nothing;
    EXPECT_EQ(board.bus.In(nothing), 0xFF) << nothing;
  }
}

}  // namespace

// STKPROBE.COM: the start-up code must keep the stack inside the block that DOS gave, also
// when the loader set SP = FFFEh with a block smaller than 64 KiB. Ends with 0 when SP lies
// below the block's end (the segment in PSP word 0002h), with 1 when it lies past it.
#include <stdint.h>

#include "core/seam.h"

namespace {

constexpr uint16_t kSegmentParagraphs = 0x1000;
constexpr uint8_t kStackPastBlock = 1;

}  // namespace

extern "C" [[noreturn]] void DosMain() {
  uint16_t sp;
  uint16_t cs;
  uint16_t block_end;
  asm volatile("movw %%sp, %0" : "=r"(sp));
  asm volatile("movw %%cs, %0" : "=r"(cs));
  asm volatile("movw 0x0002, %0" : "=r"(block_end));
  const auto paragraphs = static_cast<uint16_t>(block_end - cs);
  const bool inside = paragraphs >= kSegmentParagraphs || sp < paragraphs * 16u;
  EndProcess(inside ? 0 : kStackPastBlock);
}

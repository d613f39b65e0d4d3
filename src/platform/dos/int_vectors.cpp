// Interrupt vectors through DOS, so that DOS and resident programs see every change.
#include "core/seam.h"
#include "platform/dos/dos_services.h"

IntVector GetIntVector(uint8_t vector) {
  uint16_t segment = DosFunction(kDosGetVector, vector);
  uint16_t offset;
  // The answer comes in ES:BX; ES is put back, the compiler takes ES = DS for string code.
  asm volatile("pushw %%es\n\tint $0x21\n\tmovw %%es, %%ax\n\tpopw %%es"
               : "+a"(segment), "=b"(offset)
               :
               : "memory");
  return (static_cast<uint32_t>(segment) << 16) | offset;
}

void SetIntVector(uint8_t vector, IntVector handler) {
  const uint16_t segment = static_cast<uint16_t>(handler >> 16);
  const uint16_t offset = static_cast<uint16_t>(handler);
  // DOS takes the handler in DS:DX; nothing may use DS until it is back.
  asm volatile("pushw %%ds\n\tmovw %%cx, %%ds\n\tint $0x21\n\tpopw %%ds"
               :
               : "a"(DosFunction(kDosSetVector, vector)), "c"(segment), "d"(offset)
               : "memory");
}

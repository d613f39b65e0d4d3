// The hardware interrupt entry of the receive handler (IRQ 4 on vector 0Ch for COM1).
//
// The interrupt can come while DOS, the BIOS or a resident program runs, so nothing of the
// interrupted state is ours: all 32-bit registers and DS/ES are saved, DS and ES are loaded
// with the program's segment (CS of a .COM program), and the handler runs on a stack of its
// own, since the compiled code addresses locals through DS and needs SS = DS. Interrupts stay
// disabled from entry to IRETW, which restores the interrupted flags.
#include "core/seam.h"
#include "platform/dos/program_address.h"

extern "C" {

void DosReceiveBody() {
  ComReceiveHandler();
}

asm(R"(
    .pushsection .bss.dos_irq, "aw", @nobits
    .balign 4
DosIrqStack:
    .skip 256
DosIrqStackTop:
DosIrqSavedEsp:
    .skip 4
DosIrqSavedSs:
    .skip 2
    .popsection

    .pushsection .text.dos_irq, "ax"
    .globl DosReceiveEntry
DosReceiveEntry:
    pushw %ds
    pushw %es
    pushal
    movw %cs, %ax
    movw %ax, %ds
    movw %ax, %es
    movl %esp, DosIrqSavedEsp
    movw %ss, DosIrqSavedSs
    movw %ax, %ss
    movl $DosIrqStackTop, %esp
    cld
    calll DosReceiveBody
    lssl DosIrqSavedEsp, %esp
    popal
    popw %es
    popw %ds
    iretw
    .popsection
)");

extern char DosReceiveEntry[];

}  // extern "C"

IntVector ReceiveHandlerVector() {
  return ProgramAddress(DosReceiveEntry);
}

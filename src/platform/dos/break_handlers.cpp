// A break ends the run through EndProgram, so the serial port is released (UART interrupt off,
// IRQ 4 masked, vector 0Ch back) before DOS ends the process. A critical error fails the DOS
// call that met it, so the console write reports the failure and the run ends the same way.
#include "core/seam.h"
#include "platform/dos/critical_error.h"
#include "platform/dos/dos_services.h"
#include "platform/dos/program_address.h"

namespace {

constexpr uint8_t kSignalInterrupt = 2;  // a break is reported as an interrupt signal would be

}  // namespace

extern "C" {

[[noreturn]] void DosBreakExit() {
  EndProgram(ExitSignalBase + kSignalInterrupt);
}

// DOS calls INT 23h with the registers of the interrupted INT 21h call: SS:SP is the
// program's stack, but DS and ES are set again and the direction flag cleared for the
// compiled code. The process ends from inside the handler, which DOS allows.
//
// DOS calls INT 24h on its own stack, in a state where only a few of its functions may be
// used: the handler only notes the error and answers. AH bit 3 tells whether "fail" (3) is
// allowed; otherwise it answers "ignore" (0), and the note makes the write count as failed.
// "Abort" is never answered: it would end the process without releasing the port.
asm(R"(
    .pushsection .text.dos_break, "ax"
    .globl DosBreakEntry
DosBreakEntry:
    movw %cs, %ax
    movw %ax, %ds
    movw %ax, %es
    movzwl %sp, %esp
    cld
    sti
    calll DosBreakExit

    .equ CriticalFailAllowed, 0x08
    .equ CriticalIgnore, 0
    .equ CriticalFail, 3
    .globl DosCriticalErrorEntry
DosCriticalErrorEntry:
    movb $1, %cs:DosCriticalError
    testb $CriticalFailAllowed, %ah
    movb $CriticalIgnore, %al
    jz 1f
    movb $CriticalFail, %al
1:  iretw
    .popsection
)");

extern char DosBreakEntry[];
extern char DosCriticalErrorEntry[];

}  // extern "C"

void HookBreakAndCriticalError() {
  SetIntVector(kDosBreakVector, ProgramAddress(DosBreakEntry));
  SetIntVector(kDosCriticalVector, ProgramAddress(DosCriticalErrorEntry));
}

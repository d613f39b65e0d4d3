// REGPROBE.COM: the receive interrupt must give the interrupted code back every register as it
// was. The probe opens COM1 as the measurement run does and sends the request, which the test's
// meter answers with a flood; then it loads ES and all eight 32-bit registers (ESP's upper
// half included) with patterns and checks them a million times in a tight loop, while the
// interrupts come between any two of its instructions. It ends with 0 when every check held,
// with the number of the first register found changed (1 ES, 2 EAX, 3 EBX, 4 ECX, 5 EDX,
// 6 ESI, 7 EDI, 8 EBP, 9 ESP), or with 10 when too few bytes arrived during the loop for it to
// prove anything.
#include "core/common/text.h"
#include "core/comport/comport.h"
#include "core/comport/comport_internal.h"
#include "core/seam.h"
#include "platform/dos/critical_error.h"

extern "C" {

// Only the assembly uses these: `used` keeps them, under their names, through the
// optimisation at link time.
[[gnu::used]] uint32_t RegisterLoopsLeft;
[[gnu::used]] uint32_t RegisterEspSet;
[[gnu::used]] uint16_t RegisterEsSeen;

// The loop: 0 when all registers kept their patterns, else the number of the first changed.
uint32_t RegisterSpin();

asm(R"(
    .equ Loops, 1000000
    .equ EsPattern, 0xFEDC
    .equ EaxPattern, 0x13579BDF
    .equ EbxPattern, 0x2468ACE0
    .equ EcxPattern, 0x0F1E2D3C
    .equ EdxPattern, 0x4B5A6978
    .equ EsiPattern, 0x8796A5B4
    .equ EdiPattern, 0xC3D2E1F0
    .equ EbpPattern, 0x5AA5C33C
    .equ EspHighPattern, 0xA55A0000
    .equ AllKept, 0
    .equ ChangedEs, 1
    .equ ChangedEax, 2
    .equ ChangedEbx, 3
    .equ ChangedEcx, 4
    .equ ChangedEdx, 5
    .equ ChangedEsi, 6
    .equ ChangedEdi, 7
    .equ ChangedEbp, 8
    .equ ChangedEsp, 9

    .pushsection .text.register_probe, "ax"
    .globl RegisterSpin
RegisterSpin:
    pushl %ebx
    pushl %esi
    pushl %edi
    pushl %ebp
    pushw %es
    movl $Loops, RegisterLoopsLeft
    movw $EsPattern, %ax
    movw %ax, %es
    movl $EaxPattern, %eax
    movl $EbxPattern, %ebx
    movl $EcxPattern, %ecx
    movl $EdxPattern, %edx
    movl $EsiPattern, %esi
    movl $EdiPattern, %edi
    movl $EbpPattern, %ebp
    orl $EspHighPattern, %esp
    movl %esp, RegisterEspSet
1:  movw %es, RegisterEsSeen
    cmpw $EsPattern, RegisterEsSeen
    jne 11f
    cmpl $EaxPattern, %eax
    jne 12f
    cmpl $EbxPattern, %ebx
    jne 13f
    cmpl $EcxPattern, %ecx
    jne 14f
    cmpl $EdxPattern, %edx
    jne 15f
    cmpl $EsiPattern, %esi
    jne 16f
    cmpl $EdiPattern, %edi
    jne 17f
    cmpl $EbpPattern, %ebp
    jne 18f
    cmpl RegisterEspSet, %esp
    jne 19f
    decl RegisterLoopsLeft
    jnz 1b
    movl $AllKept, %eax
    jmp 2f
11: movl $ChangedEs, %eax
    jmp 2f
12: movl $ChangedEax, %eax
    jmp 2f
13: movl $ChangedEbx, %eax
    jmp 2f
14: movl $ChangedEcx, %eax
    jmp 2f
15: movl $ChangedEdx, %eax
    jmp 2f
16: movl $ChangedEsi, %eax
    jmp 2f
17: movl $ChangedEdi, %eax
    jmp 2f
18: movl $ChangedEbp, %eax
    jmp 2f
19: movl $ChangedEsp, %eax
2:  movzwl %sp, %esp
    popw %es
    popl %ebp
    popl %edi
    popl %esi
    popl %ebx
    retl
    .popsection
)");

}  // extern "C"

namespace {

constexpr uint8_t kLineControl7E1 = 0x1A;
constexpr uint16_t kCom1 = 0;
constexpr uint16_t kDivisor9600 = 12;
constexpr uint8_t kTooFewBytes = 10;
// A flood brings about a byte a millisecond; the loop lasts well over a second in DOSBox.
constexpr uint16_t kMinBytesDuringLoop = 200;

}  // namespace

extern "C" [[noreturn]] void DosMain() {
  HookBreakAndCriticalError();
  ComOpen(kLineControl7E1, kCom1, kDivisor9600);
  Text request;
  TextClear(request);
  TextAppendString(request, ":01030064000692\r\n");
  ComSendString(request);
  const uint16_t head_before = RxHead.load();
  const uint32_t changed = RegisterSpin();
  const uint16_t arrived = static_cast<uint16_t>((RxHead.load() - head_before) & RxIndexMask);
  ComClose();
  if (changed != 0) EndProcess(static_cast<uint8_t>(changed));
  EndProcess(arrived < kMinBytesDuringLoop ? kTooFewBytes : 0);
}

// Start of DT510.COM. DOS loads a .COM program at offset 0100h of a segment, with CS = DS = ES
// = SS, in the largest free block. SP is 0FFFEh when the block holds the whole 64 KiB segment,
// but some loaders give 0FFFEh with a smaller block too: SP then first comes down to the block's
// end (PSP word 0002h holds the segment just past it), so the stack lies in memory DOS gave.
extern "C" {

// DOS does not clear the program's memory: .bss is zeroed here, so that all module state starts
// at zero. The stack that DOS gave is kept; the upper half of ESP is cleared because the
// compiled code addresses the stack with 32-bit registers. Doubles are done in software, so no
// coprocessor is touched or needed.
// __stack_floor (from the linker script) is the lowest SP that leaves room for the stack above
// .bss; with less memory than that the program says so in one line on standard error and ends
// at once with status 8, DOS's own code for "insufficient memory". The line lies in the code,
// below anything the stack can reach.
asm(R"(
    .equ DosTerminateNoMemory, 0x4C08
    .equ DosWriteHandle, 0x4000
    .equ DosStderr, 2
    .equ PspMemoryEnd, 0x0002
    .equ SegmentParagraphs, 0x1000
    .pushsection .text.dos_entry, "ax"
    .globl _start
_start:
    cld
    movw PspMemoryEnd, %ax
    movw %cs, %dx
    subw %dx, %ax
    cmpw $SegmentParagraphs, %ax
    jae 2f
    shlw $4, %ax
    cmpw %ax, %sp
    jbe 2f
    movw %ax, %sp
2:  cmpw $__stack_floor, %sp
    jb 1f
    movw $__bss_start, %di
    movw $__bss_end, %cx
    subw %di, %cx
    xorb %al, %al
    rep stosb
    movzwl %sp, %esp
    calll DosMain
1:  movw $DosWriteHandle, %ax
    movw $DosStderr, %bx
    movw $NoMemoryLineEnd - NoMemoryLine, %cx
    movw $NoMemoryLine, %dx
    int $0x21
    movw $DosTerminateNoMemory, %ax
    int $0x21
NoMemoryLine:
    .ascii "dt510: not enough memory for the program and its stack\r\n"
NoMemoryLineEnd:
    .popsection
)");

}  // extern "C"

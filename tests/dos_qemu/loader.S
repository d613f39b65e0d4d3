// A test fixture, not a DOS: the least a PC needs to run DT510.COM from its BIOS. It boots from
// a raw disk image, loads the program from the image as DOS loads a .COM, serves the four DOS
// functions the program calls and records what DOS would hide.
//
// The image: this loader (sector 0 is the boot sector), one sector of settings, the program.
//
// What it does, once for each run the settings ask for:
// - It fills the program's segment (1000h) with F6h, as memory DOS did not clear, and loads the
//   program at 1000h:0100h.
// - The program segment prefix: INT 20h at 0000h; at 0002h the segment just past the program's
//   memory (1000h plus the settings' paragraphs, 1000h for all of the segment); at 000Ah,
//   000Eh and 0012h the vectors 22h, 23h and 24h as they were, put back when the program
//   ends; the command tail at 0080h, ended by a carriage return. Everything else is zero:
//   no environment, no file control blocks, no far call at 0005h.
// - It sets DS = ES = SS = CS = 1000h and SP = FFFEh over a zero word, whatever the memory's
//   size, and enters at 0100h with junk in the upper halves of the 32-bit registers, which
//   DOS does not promise to clear.
// - INT 21h serves 25h (set a vector), 35h (get a vector), 40h (write) and 4Ch (end with a
//   status), on a stack of its own; it changes no register but those the function returns,
//   and only the 16-bit halves. Handle 1 goes to port E9h, handle 2 to port 4E9h (QEMU's
//   debug consoles); other handles fail with error 6. Any other function fails with error 1
//   and is noted.
// - INT 20h and the default INT 23h (and INT 22h, which the loader never jumps to) end the run
//   with status 0. The default INT 24h answers
//   "abort", as a user would at DOS's prompt.
// - The settings can make one write of each run meet a critical error: the INT 24h handler in
//   the vector table is called as DOS calls it (AH the settings' flags, AL drive 0, DI error
//   0Ah "write fault", BP:SI a block device's header). "Fail" fails the write with error 53h;
//   "ignore" drops the bytes and reports them written; "retry" writes them; "abort", or an
//   answer the flags do not allow, ends the run.
// - The notes on port 4EAh, one line each, numbers in hex: "run NN vector SSSS:OOOO imr MM
//   lcr LL mcr CC" before run NN (vector 0Ch, the 8259's interrupt mask and COM1's line and
//   modem control registers), "critical ah FF al AA" when
//   INT 24h was called, "unsupported ah FF", and "end NN vector SSSS:OOOO imr MM status SS"
//   (or "... abort") after it. It reads port A0h (the slave 8259) before and after each run, which QEMU's trace
//   shows, so that a trace can be split into runs.
// - Before each run it writes the settings' values to COM1's registers (up to four pairs of
//   an offset from 03F8h and a value), as another program may leave the UART, then takes a
//   request of IRQ 4 that QEMU's 8259 still holds (see TakeStaleRequest), noted "stale irq 4
//   request taken".
// - After the last run it writes the last status to QEMU's isa-debug-exit at port 501h.
//
// Not there: every other DOS function, files, memory management, an environment, keyboard
// input (a break), the return through the terminate address, and programs other than .COM.
    .code16

    .equ LoaderBase, 0x7C00
    .equ StackTop, LoaderBase
    .equ SectorBytes, 512
    .equ ProgramSegment, 0x1000
    .equ ProgramEntry, 0x0100
    .equ UnclearedMemory, 0xF6F6
    .equ SegmentWords, 0x8000
    .equ StackStart, 0xFFFE
    .equ UpperHalvesJunk, 0x5A5A0000
    .equ DiskFailedStatus, 0xFF

    .equ PspMemoryEnd, 0x0002
    .equ PspSavedVectors, 0x000A
    .equ PspTail, 0x0080
    .equ PspWords, 0x80
    .equ IntOpcodeInt20, 0x20CD

    .equ ProgramEndVector, 0x20
    .equ DosVector, 0x21
    .equ TerminateVector, 0x22
    .equ SavedVectorWords, 6
    .equ ComVector, 0x0C

    .equ Com1Base, 0x03F8
    .equ UART_LCR, 3
    .equ UART_MCR, 4

    .equ BiosDiskRead, 0x42
    .equ PicCommand, 0x20
    .equ PicMask, 0x21
    .equ PicEndOfInterrupt, 0x20
    .equ SlavePicCommand, 0xA0
    .equ Irq4Mask, 0x10
    .equ StdoutPort, 0xE9
    .equ StderrPort, 0x4E9
    .equ NotesPort, 0x4EA
    .equ ExitPort, 0x501

    .equ DosSetVector, 0x25
    .equ DosGetVector, 0x35
    .equ DosWrite, 0x40
    .equ DosTerminate, 0x4C
    .equ ErrorInvalidFunction, 1
    .equ ErrorInvalidHandle, 6
    .equ ErrorFailOnInt24, 0x53
    .equ CarryFlag, 1

    .equ CriticalIgnore, 0
    .equ CriticalRetry, 1
    .equ CriticalAbort, 2
    .equ CriticalFail, 3
    .equ CriticalAllowsFail, 0x08
    .equ CriticalAllowsRetry, 0x10
    .equ CriticalAllowsIgnore, 0x20
    .equ CriticalWriteFault, 0x0A

// The frame that Int21 keeps on its own stack: PUSHA's registers, then ES and DS.
    .equ FrameBx, 8
    .equ FrameDx, 10
    .equ FrameCx, 12
    .equ FrameAx, 14
    .equ FrameEs, 16
    .equ FrameDs, 18

    .section .text.boot, "ax"
    .globl _start
_start:
    cli
    xorw %ax, %ax
    movw %ax, %ds
    movw %ax, %es
    movw %ax, %ss
    movw $StackTop, %sp
    ljmp $0, $1f
1:  sti
    cld
    movb %dl, BootDrive
    movw $1, %ax
    movw $LoaderSectors, %cx
    movw $(LoaderBase + SectorBytes) / 16, %bx
    call ReadSectors
    jmp Main

// Reads CX sectors from LBA AX on, one at a time, to segment BX onwards (offset 0).
ReadSectors:
    jcxz 2f
1:  movw %ax, DapLba
    movw %bx, DapSegment
    pushw %ax
    movb $BiosDiskRead, %ah
    movb BootDrive, %dl
    movw $Dap, %si
    int $0x13
    popw %ax
    jc DiskFailed
    incw %ax
    addw $SectorBytes / 16, %bx
    loop 1b
2:  ret
DiskFailed:
    movw $DiskFailedText, %si
    call Note
    movb $DiskFailedStatus, Status
    jmp Finish

    .section .text, "ax"
Main:
    xorw %ax, %ax
    movw $TerminateVector * 4, %di
    movw $LoaderTerminate, (%di)
    movw %ax, 2(%di)
    movw $LoaderTerminate, 4(%di)
    movw %ax, 6(%di)
    movw $DefaultCritical, 8(%di)
    movw %ax, 10(%di)
    movw $ProgramEndVector * 4, %di
    movw $LoaderTerminate, (%di)
    movw %ax, 2(%di)
    movw $DosVector * 4, %di
    movw $Int21, (%di)
    movw %ax, 2(%di)

RunLoop:
    call SetUpUart
    call TakeStaleRequest
    movw $RunText, %si
    call NoteRunState
    call NoteUart
    call NoteLineEnd
    inb $SlavePicCommand, %al

    movw $ProgramSegment, %ax
    movw %ax, %es
    xorw %di, %di
    movw $SegmentWords, %cx
    movw $UnclearedMemory, %ax
    rep stosw
    movw $LoaderSectors + 1, %ax
    movw Settings + SettingsProgramSectors, %cx
    movw $ProgramSegment + ProgramEntry / 16, %bx
    call ReadSectors

    xorw %di, %di
    movw $PspWords, %cx
    xorw %ax, %ax
    rep stosw
    movw $IntOpcodeInt20, %es:0
    movw $0, %es:StackStart
    movw Settings + SettingsParagraphs, %ax
    addw $ProgramSegment, %ax
    movw %ax, %es:PspMemoryEnd
    movw $TerminateVector * 4, %si
    movw $PspSavedVectors, %di
    movw $SavedVectorWords, %cx
    rep movsw
    movw $Settings + SettingsTail, %si
    movw $PspTail, %di
    xorw %cx, %cx
    movb (%si), %cl
    incw %cx
    rep movsb
    movb $'\r', %es:(%di)
    movw $0, WriteCount

    movl $UpperHalvesJunk, %eax
    movl %eax, %ebx
    movl %eax, %ecx
    movl %eax, %edx
    movl %eax, %esi
    movl %eax, %edi
    movl %eax, %ebp
    movw $ProgramSegment, %ax
    cli
    movw %ax, %ss
    movw $StackStart, %sp
    movw %ax, %ds
    movw %ax, %es
    sti
    pushw %ax
    pushw $ProgramEntry
    xorw %ax, %ax
    lret

// INT 20h, and INT 23h (a break) until the program takes it: the run ends with status 0.
LoaderTerminate:
    xorb %al, %al
// The run ends with status AL, from any stack.
EndRun:
    cli
    xorw %bx, %bx
    movw %bx, %ss
    movw $StackTop, %sp
    movw %bx, %ds
    movw %bx, %es
    sti
    cld
    movb %al, Status
    movw $EndText, %si
    call NoteRunState
    movw $StatusText, %si
    call Note
    movb Status, %al
    call NoteHexByte
    jmp 1f
EndAborted:
    movw $EndText, %si
    call NoteRunState
    movw $AbortText, %si
    call Note
1:  call NoteLineEnd
    inb $SlavePicCommand, %al
    // DOS takes vectors 22h to 24h back from the program segment prefix.
    pushw %ds
    movw $ProgramSegment, %ax
    movw %ax, %ds
    movw $PspSavedVectors, %si
    movw $TerminateVector * 4, %di
    movw $SavedVectorWords, %cx
    cli
    rep movsw
    sti
    popw %ds
    incw RunNumber
    movw RunNumber, %ax
    cmpw Settings + SettingsRuns, %ax
    jbe RunLoop
Finish:
    movb Status, %al
    movw $ExitPort, %dx
    outb %al, %dx
1:  cli
    hlt
    jmp 1b

// A run that ended by abort, from the loader's own stack.
AbortRun:
    cli
    xorw %bx, %bx
    movw %bx, %ss
    movw $StackTop, %sp
    sti
    movb $0, Status
    jmp EndAborted

SetUpUart:
    movw $Settings + SettingsUartPairs, %si
    xorw %cx, %cx
    movb Settings + SettingsUartWrites, %cl
    jcxz 2f
1:  lodsb
    movw $Com1Base, %dx
    addb %al, %dl
    lodsb
    outb %al, %dx
    loop 1b
2:  ret

// QEMU's 8259 keeps an edge-triggered request after its line has dropped, where the 8259A
// forgets it: the BIOS's probe of COM1 (a transmitter interrupt switched on and off again)
// leaves IRQ 4 requested while it is masked. A PC does not hold that request, so it is taken
// here, with a handler of the loader's, and noted.
TakeStaleRequest:
    cli
    pushw ComVector * 4
    pushw ComVector * 4 + 2
    movw $StaleRequestEntry, ComVector * 4
    movw %cs, ComVector * 4 + 2
    inb $PicMask, %al
    pushw %ax
    andb $0xFF - Irq4Mask, %al
    outb %al, $PicMask
    sti
    nop
    cli
    popw %ax
    outb %al, $PicMask
    popw ComVector * 4 + 2
    popw ComVector * 4
    sti
    ret

StaleRequestEntry:
    pushw %ax
    pushw %si
    pushw %ds
    pushw %cs
    popw %ds
    movw $StaleText, %si
    call Note
    movb $PicEndOfInterrupt, %al
    outb %al, $PicCommand
    popw %ds
    popw %si
    popw %ax
    iret

DefaultCritical:
    movb $CriticalAbort, %al
    iret

Int21:
    movw %ss, %cs:CallerSs
    movw %sp, %cs:CallerSp
    pushw %cs
    popw %ss
    movw $StackTop, %sp
    pushw %ds
    pushw %es
    pusha
    movw %sp, %bp
    pushw %cs
    popw %ds
    cld
    movw $0, Carry
    cmpb $DosSetVector, %ah
    je SetVector
    cmpb $DosGetVector, %ah
    je GetVector
    cmpb $DosWrite, %ah
    je Write
    cmpb $DosTerminate, %ah
    je EndRun
    pushw %ax
    movw $UnsupportedText, %si
    call Note
    popw %ax
    movb %ah, %al
    call NoteHexByte
    call NoteLineEnd
    movw $ErrorInvalidFunction, FrameAx(%bp)
    jmp Fail21

SetVector:
    call VectorAddress
    movw FrameDx(%bp), %ax
    movw %ax, (%di)
    movw FrameDs(%bp), %ax
    movw %ax, 2(%di)
    jmp Return21

GetVector:
    call VectorAddress
    movw (%di), %ax
    movw %ax, FrameBx(%bp)
    movw 2(%di), %ax
    movw %ax, FrameEs(%bp)
    jmp Return21

// DI := the vector table's entry for vector AL.
VectorAddress:
    xorb %ah, %ah
    shlw $2, %ax
    movw %ax, %di
    ret

Write:
    incw WriteCount
    movw WriteCount, %ax
    cmpw Settings + SettingsCriticalWrite, %ax
    jne WriteBytes
    call CallCritical
    movb Settings + SettingsCriticalFlags, %ah
    cmpb $CriticalFail, %al
    jne 1f
    testb $CriticalAllowsFail, %ah
    jz AbortRun
    movw $ErrorFailOnInt24, FrameAx(%bp)
    jmp Fail21
1:  cmpb $CriticalIgnore, %al
    jne 2f
    testb $CriticalAllowsIgnore, %ah
    jz AbortRun
    jmp Written
2:  cmpb $CriticalRetry, %al
    jne AbortRun
    testb $CriticalAllowsRetry, %ah
    jz AbortRun
WriteBytes:
    movw $StdoutPort, %dx
    movw FrameBx(%bp), %ax
    cmpw $1, %ax
    je 1f
    movw $StderrPort, %dx
    cmpw $2, %ax
    je 1f
    movw $ErrorInvalidHandle, FrameAx(%bp)
    jmp Fail21
1:  movw FrameCx(%bp), %cx
    movw FrameDx(%bp), %si
    movw FrameDs(%bp), %ds
    rep outsb
    pushw %cs
    popw %ds
Written:
    movw FrameCx(%bp), %ax
    movw %ax, FrameAx(%bp)
    jmp Return21

// Calls the INT 24h handler in the vector table as DOS does, with the settings' flags; notes
// and returns the answer in AL.
CallCritical:
    pushw %bp
    movb Settings + SettingsCriticalFlags, %ah
    xorb %al, %al
    movw $CriticalWriteFault, %di
    movw $BlockDeviceHeader, %si
    xorw %bp, %bp
    int $0x24
    popw %bp
    pushw %cs
    popw %ds
    pushw %ax
    movw $CriticalText, %si
    call Note
    movb Settings + SettingsCriticalFlags, %al
    call NoteHexByte
    movw $CriticalAnswerText, %si
    call Note
    popw %ax
    pushw %ax
    call NoteHexByte
    call NoteLineEnd
    popw %ax
    ret

Fail21:
    movw $CarryFlag, Carry
Return21:
    popa
    popw %es
    popw %ds
    movw %cs:CallerSs, %ss
    movw %cs:CallerSp, %sp
    pushw %bp
    movw %sp, %bp
    andw $0xFFFF - CarryFlag, 6(%bp)
    pushw %ax
    movw %cs:Carry, %ax
    orw %ax, 6(%bp)
    popw %ax
    popw %bp
    iret

// Notes the text at SI, then the run's number, vector 0Ch and the interrupt mask.
NoteRunState:
    call Note
    movw RunNumber, %ax
    call NoteHexByte
    movw $VectorText, %si
    call Note
    movw ComVector * 4 + 2, %ax
    call NoteHexWord
    movb $':', %al
    call NoteChar
    movw ComVector * 4, %ax
    call NoteHexWord
    movw $MaskText, %si
    call Note
    inb $PicMask, %al
    jmp NoteHexByte

// Notes COM1's line and modem control registers.
NoteUart:
    movw $LcrText, %si
    call Note
    movw $Com1Base + UART_LCR, %dx
    inb %dx, %al
    call NoteHexByte
    movw $McrText, %si
    call Note
    movw $Com1Base + UART_MCR, %dx
    inb %dx, %al
    jmp NoteHexByte

NoteLineEnd:
    movb $'\n', %al
NoteChar:
    pushw %dx
    movw $NotesPort, %dx
    outb %al, %dx
    popw %dx
    ret

// The zero-ended text at SI.
Note:
    lodsb
    testb %al, %al
    jz 1f
    call NoteChar
    jmp Note
1:  ret

NoteHexWord:
    pushw %ax
    movb %ah, %al
    call NoteHexByte
    popw %ax
NoteHexByte:
    pushw %ax
    shrb $4, %al
    call NoteHexDigit
    popw %ax
NoteHexDigit:
    pushw %ax
    andb $0x0F, %al
    addb $'0', %al
    cmpb $'9', %al
    jbe 1f
    addb $'A' - '9' - 1, %al
1:  call NoteChar
    popw %ax
    ret

    .section .rodata, "a"
RunText:             .asciz "run "
EndText:             .asciz "end "
StatusText:          .asciz " status "
AbortText:           .asciz " abort"
VectorText:          .asciz " vector "
MaskText:            .asciz " imr "
LcrText:             .asciz " lcr "
McrText:             .asciz " mcr "
CriticalText:        .asciz "critical ah "
CriticalAnswerText:  .asciz " al "
UnsupportedText:     .asciz "unsupported ah "
DiskFailedText:      .asciz "disk read failed\n"
StaleText:           .asciz "stale irq 4 request taken\n"
// A block device's header: no next device, attributes 0 (a block device), no routines.
BlockDeviceHeader:   .word 0xFFFF, 0xFFFF, 0, 0, 0
                     .byte 1

// What the boot sector's reads use lies in the boot sector, which they do not overwrite.
    .section .data.boot, "aw"
    .balign 4
Dap:        .byte 16, 0
            .word 1
            .word 0
DapSegment: .word 0
DapLba:     .word 0, 0, 0, 0
BootDrive:  .byte 0

    .section .data, "aw"
Status:     .byte 0
RunNumber:  .word 1
WriteCount: .word 0
Carry:      .word 0
CallerSs:   .word 0
CallerSp:   .word 0

// The settings' sector, which the image holds after the loader.
    .equ SettingsProgramSectors, 0
    .equ SettingsParagraphs, 2
    .equ SettingsRuns, 4
    .equ SettingsCriticalWrite, 6
    .equ SettingsCriticalFlags, 8
    .equ SettingsUartWrites, 9
    .equ SettingsUartPairs, 10
    .equ SettingsTail, 18

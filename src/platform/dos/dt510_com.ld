/* DT510.COM: one flat image loaded at offset 0100h of its segment, after the program segment
   prefix. Code, constants and data follow each other; .bss and the stack are not in the file. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

/* The deepest call chain needs about 2 KiB; BIOS interrupts and the break handler run on top. */
STACK_SIZE = 0x1000;

SECTIONS
{
  . = 0x100;
  .text : {
    KEEP(*(.text.dos_entry))
    *(.text.startup .text.startup.*)
    *(.text .text.*)
  }
  .rodata : { *(.rodata .rodata.*) }
  .data : { *(.data .data.*) }
  /* Static constructors would never run: the core has none, and this keeps it that way. */
  .init_array : { *(.init_array .init_array.* .ctors .ctors.*) }
  .bss (NOLOAD) : {
    __bss_start = .;
    *(.bss .bss.* COMMON)
    . = ALIGN(2);
    __bss_end = .;
  }
  __stack_floor = __bss_end + STACK_SIZE;
  /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) }
}

ASSERT(SIZEOF(.init_array) == 0, "static constructors are not supported in DT510.COM")
ASSERT(__stack_floor <= 0xFFFE, "DT510.COM does not fit in one 64 KiB segment")

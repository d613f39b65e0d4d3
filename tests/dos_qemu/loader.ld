/* The loader: the boot sector at 7C00h, where the BIOS puts it, and the rest of the loader
   behind it, padded to whole sectors. The settings' sector follows in the image and in memory. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

SECTIONS
{
  . = 0x7C00;
  .boot : {
    *(.text.boot)
    *(.data.boot)
    . = 0x1FE;
    SHORT(0xAA55)
  }
  .text : {
    *(.text)
    *(.rodata .rodata.*)
    *(.data)
    . = ALIGN(512);
  }
  LoaderSectors = (. - 0x7C00) / 512;
  Settings = .;
  /DISCARD/ : { *(.note .note.*) *(.comment) }
}

ASSERT(SIZEOF(.boot) == 512, "the boot sector is not one sector")
ASSERT(Settings + 512 <= 0xFFFF, "the loader does not fit below 64 KiB")

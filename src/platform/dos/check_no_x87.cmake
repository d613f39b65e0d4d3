# cmake -DPROGRAM=FILE.COM -P check_no_x87.cmake
#
# A DOS program must run on a 386SX or 486SX, which have no coprocessor: an x87 instruction
# there traps or hangs. This disassembles the program's code (FILE.COM.elf's .text, which
# objcopy put at the start of FILE.COM byte for byte) as 16-bit code and fails on any x87
# instruction, the FPU's control and wait instructions included (fninit, fldcw, fwait). Every
# x87 mnemonic starts with "f" and has three letters or more. On failure FILE.COM is removed,
# so that no such file is left to copy and the next build links it again.
execute_process(
  COMMAND objdump -d -M i8086 --no-show-raw-insn -j .text ${PROGRAM}.elf
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT listing MATCHES "<_start>:")
  file(REMOVE ${PROGRAM})
  message(FATAL_ERROR "${PROGRAM}: no disassembly of its code: ${errors}")
endif()

# Lines are "  addr:<TAB>[prefixes ]mnemonic operands".
set(prefix "(data16|data32|addr16|addr32|rep|repz|repnz|lock|cs|ds|es|ss|fs|gs) ")
string(REGEX MATCHALL "\n *[0-9a-f]+:\t(${prefix})*(f[a-z0-9][a-z0-9]+|wait)[^\n]*" x87
       "${listing}")
if(x87)
  file(REMOVE ${PROGRAM})
  string(REPLACE ";" "" x87 "${x87}")
  message(FATAL_ERROR "${PROGRAM} holds x87 instructions, which need a coprocessor:${x87}")
endif()

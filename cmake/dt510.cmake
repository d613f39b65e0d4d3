# The project's CMake functions. Included once from the top-level list; every folder uses them.

# dt510_includes(TARGET): the tree's include root, so that headers are named from src/
# ("core/seam.h", "hw/pc_board.h").
function(dt510_includes target)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
endfunction()

# dt510_host_program(TARGET): a program of a hosted platform, linked statically where it can
# be, since a static program starts without the dynamic loader and shares no pages it does not
# use. The sanitizers need their shared run-times and valgrind's memcheck can replace malloc
# only in a dynamic program, so sanitizer and Debug builds stay dynamic. The static link leaves
# out the sections of the C and C++ libraries that nothing refers to: a static program's pages
# are touched in runs around every fault, so less text is a smaller resident set.
function(dt510_host_program target)
  if(DT510_STATIC AND NOT DT510_SANITIZE AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    target_link_options(${target} PRIVATE -static -Wl,--gc-sections)
  endif()
endfunction()

# dt510_linux_wiring(TARGET [USER_COM1] COM1 [COM2 COM3 COM4]): links the Linux platform into
# the program TARGET with its serial ports wired to these host ttys. Ports not given are wired to
# paths in this build folder that nothing creates. DT510_COM1 in the environment rewires COM1:
# anywhere with USER_COM1 (the installed dt510), otherwise only to a path in this build tree, so
# that a program built for tests can never reach a real serial device.
function(dt510_linux_wiring target)
  cmake_parse_arguments(PARSE_ARGV 1 wiring "USER_COM1" "" "")
  set(paths ${wiring_UNPARSED_ARGUMENTS})
  foreach(n RANGE 1 4)
    math(EXPR i "${n} - 1")
    list(LENGTH paths count)
    if(i LESS count)
      list(GET paths ${i} DT510_COM${n}_PATH)
    else()
      set(DT510_COM${n}_PATH ${CMAKE_CURRENT_BINARY_DIR}/${target}-unwired-com${n})
    endif()
  endforeach()
  if(wiring_USER_COM1)
    set(DT510_COM1_OVERRIDE_ROOT "")
  else()
    set(DT510_COM1_OVERRIDE_ROOT ${CMAKE_BINARY_DIR}/)
  endif()
  set(wiring ${CMAKE_CURRENT_BINARY_DIR}/${target}_com_devices.cpp)
  configure_file(${PROJECT_SOURCE_DIR}/src/platform/linux/com_devices.cpp.in ${wiring} @ONLY)
  target_sources(${target} PRIVATE ${wiring})
  target_link_libraries(${target} PRIVATE dt510_platform_linux)
endfunction()

# dt510_linux_program(TARGET [USER_COM1] COM1 [COM2 COM3 COM4]): dt510 on the Linux platform,
# wired as dt510_linux_wiring says.
function(dt510_linux_program target)
  add_executable(${target} ${PROJECT_SOURCE_DIR}/src/platform/linux/main.cpp)
  dt510_linux_wiring(${target} ${ARGN})
  dt510_host_program(${target})
endfunction()

# The compiler flags of the real-mode DOS programs: 32-bit code with operand and address
# prefixes (-m16) that runs in real mode on a 386, freestanding, without any library, doubles
# in software (-msoft-float). For smaller code the stack is kept aligned to 4 bytes only, and
# the first three integer arguments go in EAX, EDX and ECX (-mregparm=3): every object of a
# program must agree on that, the assembly entries too, which call only functions without
# arguments.
function(dt510_dos_flags out)
  set(${out}
    -m16 -march=i386 -Os -msoft-float -mpreferred-stack-boundary=2 -mregparm=3 -ffreestanding
    -fno-exceptions -fno-rtti -fno-pic -fno-pie -fno-asynchronous-unwind-tables
    -fno-unwind-tables -fno-stack-protector -fno-math-errno -fno-threadsafe-statics -nostdlib
    PARENT_SCOPE)
endfunction()

# dt510_dos_objects(NAME SOURCES...): an object library compiled for DOS. The project's warnings
# apply here too; sanitizers and coverage have no run-time in DOS and are left out. The
# program is optimised as a whole when it is linked (-flto); the objects carry code of their
# own as well (-ffat-lto-objects), so that a probe can be linked from them by ld alone.
function(dt510_dos_objects name)
  add_library(${name} OBJECT ${ARGN})
  dt510_includes(${name})
  dt510_dos_flags(dos_flags)
  get_target_property(options ${name} COMPILE_OPTIONS)
  if(options)
    list(FILTER options EXCLUDE REGEX "sanitize|omit-frame-pointer|coverage")
  else()
    set(options "")
  endif()
  set_target_properties(${name} PROPERTIES
    COMPILE_OPTIONS "${options};${dos_flags};-flto;-ffat-lto-objects;-fstack-usage"
    POSITION_INDEPENDENT_CODE OFF)
endfunction()

# dt510_dos_program(TARGET FILE OBJECT-LIBRARIES...): links FILE (a .COM) and FILE.elf beside
# it, and fails (removing FILE) when its code holds an x87 instruction. The target's DT510_FILE
# property names FILE.
function(dt510_dos_program target file)
  set(objects "")
  foreach(library ${ARGN})
    list(APPEND objects $<TARGET_OBJECTS:${library}>)
  endforeach()
  set(script ${PROJECT_SOURCE_DIR}/src/platform/dos/dt510_com.ld)
  set(check ${PROJECT_SOURCE_DIR}/src/platform/dos/check_no_x87.cmake)
  dt510_dos_flags(dos_flags)
  # What the start-up code and the interrupt entries (assembly) call or write: named to the
  # linker, so that the optimisation at link time keeps them under their names. The frame
  # sizes of the code made at link time go to FILE.ltrans*.su.
  set(from_assembly DosMain DosReceiveBody DosBreakExit DosCriticalError)
  list(TRANSFORM from_assembly PREPEND -Wl,-u,)
  add_custom_command(
    OUTPUT ${file} ${file}.elf
    COMMAND ${CMAKE_CXX_COMPILER} ${dos_flags} -flto -static
            -Wl,--build-id=none,--no-warn-rwx-segments ${from_assembly} -Wl,-T,${script}
            -Wl,-Map,${file}.map -fstack-usage -dumpdir ${file}. -o ${file}.elf ${objects}
    COMMAND objcopy -O binary ${file}.elf ${file}
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=${file} -P ${check}
    DEPENDS ${objects} ${script} ${check}
    COMMAND_EXPAND_LISTS
    COMMENT "Linking ${file}")
  add_custom_target(${target} ALL DEPENDS ${file})
  add_dependencies(${target} ${ARGN})
  set_target_properties(${target} PROPERTIES DT510_FILE ${file})
endfunction()

# dt510_case_row(ROW FIELD...): a row of a test table, its fields parted by "|", into the
# caller's variables FIELD..., one each. Fields may be empty; a row with another number of
# fields is an error.
function(dt510_case_row row)
  string(REPLACE "|" ";" values "${row}")
  list(LENGTH values count)
  list(LENGTH ARGN wanted)
  if(NOT count EQUAL wanted)
    message(FATAL_ERROR "test row '${row}': ${count} fields, ${wanted} expected")
  endif()
  foreach(field IN LISTS ARGN)
    list(POP_FRONT values value)
    set(${field} "${value}" PARENT_SCOPE)
  endforeach()
endfunction()

# dt510_core_sources(OUT): the core's sources with their full paths, for the builds that
# compile them for another machine (DOS, the freestanding check).
function(dt510_core_sources out)
  get_target_property(sources dt510_core SOURCES)
  get_target_property(dir dt510_core SOURCE_DIR)
  list(TRANSFORM sources PREPEND ${dir}/)
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# dt510_package_deb(OUT): the Debian package that the release case makes with
# scripts/release.sh, for the cases that check and install it.
function(dt510_package_deb out)
  execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE arch
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(${out} ${PROJECT_BINARY_DIR}/release/dt510_${PROJECT_VERSION}_${arch}.deb PARENT_SCOPE)
endfunction()

# dt510_fuzzer(NAME SOURCES... [LIBRARIES...]): the libFuzzer program dt510_fuzz_NAME, which
# `fuzz/run.sh NAME` builds and runs; fuzz/CMakeLists.txt says how its build is configured.
function(dt510_fuzzer name)
  cmake_parse_arguments(PARSE_ARGV 1 fuzzer "" "" "SOURCES;LIBRARIES")
  set(target dt510_fuzz_${name})
  add_executable(${target} ${fuzzer_SOURCES})
  dt510_includes(${target})
  target_link_libraries(${target} PRIVATE ${fuzzer_LIBRARIES})
  target_compile_options(${target} PRIVATE -fsanitize=fuzzer)
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
endfunction()

# Cross-builds the Linux programs for armhf (ARMv7 with hard float, a Raspberry Pi 2 and later
# on a 32-bit system) with Debian's g++-arm-linux-gnueabihf.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(dt510_cross_triplet arm-linux-gnueabihf)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
# GCC notes that the passing of some arguments changed in GCC 7.1; every object here is built
# by one compiler, so the note says nothing.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)

# Cross-builds the Linux programs for arm64 (AArch64, a Raspberry Pi 3 and later on a 64-bit
# system) with Debian's g++-aarch64-linux-gnu.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(dt510_cross_triplet aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)

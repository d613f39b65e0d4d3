# Builds the Linux programs alone for x86-64 with Debian's g++ by its full name, as the other
# Linux machines are built (cmake/linux-cross.cmake): the static programs of the release's
# x86_64 tarball, without the DOS and Windows programs of a native build.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(dt510_cross_triplet x86_64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)

# The part that the Linux cross toolchain files share: Debian's cross compiler of the triplet
# in `dt510_cross_triplet`, its libraries and headers under /usr/<triplet>, the programs of the
# build machine. Such a build makes the Linux programs only: the DOS and Windows programs are
# the build machine's (scripts/release.sh).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${dt510_cross_triplet}-gcc)
set(CMAKE_CXX_COMPILER ${dt510_cross_triplet}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${dt510_cross_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The i386 build in the ABI that Debian 13 builds its other 32-bit packages
# with (it keeps i386 itself on 32-bit time, for old programs): time_t and
# file offsets of 64 bits, the C library's calls of that ABI.
include(${CMAKE_CURRENT_LIST_DIR}/linux-i386.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/Time64.cmake)

# The armhf build in the ABI Debian 13 builds its 32-bit ARM packages with:
# time_t and file offsets of 64 bits, the C library's calls of that ABI.
include(${CMAKE_CURRENT_LIST_DIR}/linux-armhf.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/Time64.cmake)

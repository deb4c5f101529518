# 64-bit Alpha. Its programs are linked to run at 0x120000000, an address
# beyond the report's 8 digits: built position-independent, its places are
# small addresses from 0, as on the other 64-bit targets.
set(TEXTCONV_TRIPLE alpha-linux-gnu)
set(TEXTCONV_PROCESSOR alpha)
set(TEXTCONV_QEMU alpha)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
set(CMAKE_CXX_FLAGS_INIT -fPIE)
set(CMAKE_EXE_LINKER_FLAGS_INIT -pie)

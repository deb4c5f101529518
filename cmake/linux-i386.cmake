# 32-bit x86
set(TEXTCONV_TRIPLE i686-linux-gnu)
set(TEXTCONV_PROCESSOR i686)
set(TEXTCONV_QEMU i386)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)

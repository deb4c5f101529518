# 64-bit SPARC, big-endian
set(TEXTCONV_TRIPLE sparc64-linux-gnu)
set(TEXTCONV_PROCESSOR sparc64)
set(TEXTCONV_QEMU sparc64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)

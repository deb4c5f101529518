# 32-bit MIPS, little-endian
set(TEXTCONV_TRIPLE mipsel-linux-gnu)
set(TEXTCONV_PROCESSOR mips)
set(TEXTCONV_QEMU mipsel)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)

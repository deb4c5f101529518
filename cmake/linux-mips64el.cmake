# 64-bit MIPS, little-endian
set(TEXTCONV_TRIPLE mips64el-linux-gnuabi64)
set(TEXTCONV_PROCESSOR mips64)
set(TEXTCONV_QEMU mips64el)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)

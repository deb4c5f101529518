# 64-bit POWER, big-endian
set(TEXTCONV_TRIPLE powerpc64-linux-gnu)
set(TEXTCONV_PROCESSOR ppc64)
set(TEXTCONV_QEMU ppc64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)

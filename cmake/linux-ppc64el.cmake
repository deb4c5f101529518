# 64-bit POWER, little-endian
set(TEXTCONV_TRIPLE powerpc64le-linux-gnu)
set(TEXTCONV_PROCESSOR ppc64le)
set(TEXTCONV_QEMU ppc64le)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)

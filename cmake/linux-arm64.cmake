# 64-bit ARM
set(TEXTCONV_TRIPLE aarch64-linux-gnu)
set(TEXTCONV_PROCESSOR aarch64)
set(TEXTCONV_QEMU aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)

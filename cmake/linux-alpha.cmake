# 64-bit Alpha
set(TEXTCONV_TRIPLE alpha-linux-gnu)
set(TEXTCONV_PROCESSOR alpha)
set(TEXTCONV_QEMU alpha)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)

# 32-bit ARM, hard float, Thumb-2 code
set(TEXTCONV_TRIPLE arm-linux-gnueabihf)
set(TEXTCONV_PROCESSOR armv7l)
set(TEXTCONV_QEMU arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)

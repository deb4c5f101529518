# 32-bit ARM, soft-float calling convention, ARMv5TE
set(TEXTCONV_TRIPLE arm-linux-gnueabi)
set(TEXTCONV_PROCESSOR armv5tel)
set(TEXTCONV_QEMU arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)

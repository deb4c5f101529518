# 64-bit IBM Z, big-endian
set(TEXTCONV_TRIPLE s390x-linux-gnu)
set(TEXTCONV_PROCESSOR s390x)
set(TEXTCONV_QEMU s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)

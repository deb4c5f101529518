# Motorola 68000 family, big-endian
set(TEXTCONV_TRIPLE m68k-linux-gnu)
set(TEXTCONV_PROCESSOR m68k)
set(TEXTCONV_QEMU m68k)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)

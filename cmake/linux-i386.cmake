# 32-bit x86
set(TEXTCONV_TRIPLE i686-linux-gnu)
set(TEXTCONV_PROCESSOR i686)
set(TEXTCONV_QEMU i386)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
# A processor without SSE2, on which the scalar kernels must be chosen.
set(TEXTCONV_EMULATOR_WITHOUT_SSE2 qemu-i386 -cpu pentium3 -L /usr/${TEXTCONV_TRIPLE})

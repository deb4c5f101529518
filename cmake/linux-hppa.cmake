# 32-bit PA-RISC, big-endian
set(TEXTCONV_TRIPLE hppa-linux-gnu)
set(TEXTCONV_PROCESSOR parisc)
set(TEXTCONV_QEMU hppa)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)

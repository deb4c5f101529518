# 64-bit RISC-V
set(TEXTCONV_TRIPLE riscv64-linux-gnu)
set(TEXTCONV_PROCESSOR riscv64)
set(TEXTCONV_QEMU riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)

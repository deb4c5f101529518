# Cross-build for another Linux architecture with Debian's cross compiler
# (g++-<triple>); what is built runs here under qemu-user, which takes the
# target's own libraries from /usr/<triple>. Each target's toolchain file
# names its triple and qemu's name for the processor, then includes this.
include(${CMAKE_CURRENT_LIST_DIR}/CrossCompiler.cmake)
textconv_require_compiler(${TEXTCONV_TRIPLE}-g++ g++-${TEXTCONV_TRIPLE})
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${TEXTCONV_PROCESSOR})
set(CMAKE_C_COMPILER ${TEXTCONV_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${TEXTCONV_TRIPLE}-g++)
set(CMAKE_ADDR2LINE ${TEXTCONV_TRIPLE}-addr2line)
set(CMAKE_FIND_ROOT_PATH /usr/${TEXTCONV_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${TEXTCONV_QEMU} -L /usr/${TEXTCONV_TRIPLE})

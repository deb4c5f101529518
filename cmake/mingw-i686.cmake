# Cross-build for 32-bit Windows with Debian's mingw-w64 (g++-mingw-w64-i686);
# what is built runs here under Wine. The posix thread model is the one that
# GoogleTest builds with; linked statically, it adds no DLL.
include(${CMAKE_CURRENT_LIST_DIR}/CrossCompiler.cmake)
textconv_require_compiler(i686-w64-mingw32-g++-posix g++-mingw-w64-i686)
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# One executable that needs no DLL beyond Windows' own. Its sections lie in
# the file at page boundaries, as in memory, so that Wine maps the program
# as it starts rather than reading all of it in: a third of a millisecond a
# run.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -Wl,--file-alignment=4096")
set(CMAKE_CROSSCOMPILING_EMULATOR wine)

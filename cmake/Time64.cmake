# Everything the build compiles, GoogleTest too, as Debian's dpkg-buildflags
# has it for a 64-bit time ABI on a 32-bit processor.
set(CMAKE_CXX_FLAGS_INIT "-D_TIME_BITS=64 -D_FILE_OFFSET_BITS=64")

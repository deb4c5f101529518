# Warnings. The failure report needs no flag of its own: the routines it
# counts note their own return places, on every processor alike.
function(textconv_settings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow)
  target_compile_definitions(${target} PRIVATE _FILE_OFFSET_BITS=64)
  set_property(TARGET ${target} PROPERTY INTERPROCEDURAL_OPTIMIZATION ${TEXTCONV_IPO})
endfunction()

# The hardening of Debian's own packages (dpkg-buildflags with
# hardening=+all): a canary on the stack of every function with an array or a
# local whose address is taken, fortified C library calls, format strings
# checked, a program that loads at a random address, and relocations bound at
# start and then made read-only. The package's build gets the same flags again
# from dpkg-buildflags. The sanitizer builds turn it off, as the sanitizers do
# not see through the fortified calls; so does the Windows build, whose
# fortified calls and canary would need another runtime library, and whose
# linker has no such relocation options.
option(TEXTCONV_HARDENING "Build with Debian's hardening flags (Linux)" ON)

# GCC has no canary on some processors (alpha, hppa), and says so in a
# warning only; dpkg-buildflags leaves it out there too.
include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_FLAGS "-fstack-protector-strong -Werror")
check_cxx_source_compiles("int main() { return 0; }" TEXTCONV_HAS_STACK_PROTECTOR)
unset(CMAKE_REQUIRED_FLAGS)

function(textconv_hardening target)
  if(NOT TEXTCONV_HARDENING OR WIN32)
    return()
  endif()
  # Fortification needs optimisation. A compiler may define it already, in
  # another level: -U first keeps the build free of redefinition warnings.
  target_compile_options(${target} PRIVATE
    "$<$<BOOL:${TEXTCONV_HAS_STACK_PROTECTOR}>:-fstack-protector-strong>"
    -Wformat -Werror=format-security -fPIE "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_link_options(${target} PRIVATE -pie LINKER:-z,relro LINKER:-z,now)
  endif()
endfunction()

# Link-time optimisation lets the filters take in the stream's refill and
# write-out and the platform's read and write below them: each call level
# between a system call and the filter costs a return the processor
# mispredicts once the kernel has run, about half a percent of a run each.
# Only the project's own targets get it: GoogleTest, built from source for
# Windows, would warn that its old policies ignore it.
option(TEXTCONV_LTO "Optimise across source files at link time" ON)
set(TEXTCONV_IPO OFF)
if(TEXTCONV_LTO)
  include(CheckIPOSupported)
  check_ipo_supported(RESULT supported OUTPUT why LANGUAGES CXX)
  if(supported)
    set(TEXTCONV_IPO ON)
  else()
    message(STATUS "No link-time optimisation: ${why}")
  endif()
endif()

# A package built from any folder is the same: what the compiler records (the
# debug information, __FILE__) names the sources by their paths in the tree,
# src/convert.cpp, and the build folder as ".". The link takes the maps too,
# as link-time optimisation compiles there again. The build folder's map
# comes last, so that it wins when the build folder lies inside the tree.
set(prefix_maps -ffile-prefix-map=${CMAKE_SOURCE_DIR}/= -ffile-prefix-map=${CMAKE_BINARY_DIR}=.)
add_compile_options(${prefix_maps})
add_link_options(${prefix_maps})

# Warnings, and what the failure report needs: every routine keeps its frame
# pointer and its own frame (no sibling calls), so that the report can walk
# from the failing call up to the main routine in an optimised build too.
function(textconv_settings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow
    -fno-omit-frame-pointer -fno-optimize-sibling-calls)
  target_compile_definitions(${target} PRIVATE _FILE_OFFSET_BITS=64)
  set_property(TARGET ${target} PROPERTY INTERPROCEDURAL_OPTIMIZATION ${TEXTCONV_IPO})
endfunction()

# The hardening Debian checks a package's programs for: fortified C library
# calls, and relocations bound at start and then made read-only. The
# sanitizer builds turn it off, as the sanitizers do not see through the
# fortified calls; so does the Windows build, whose fortified calls would need
# another runtime library, and whose linker has no such relocation options.
option(TEXTCONV_HARDENING "Fortify C library calls and bind relocations at start (Linux)" ON)

function(textconv_hardening target)
  if(NOT TEXTCONV_HARDENING OR WIN32)
    return()
  endif()
  # Fortification needs optimisation. A compiler may define it already, in
  # another level: -U first keeps the build free of redefinition warnings.
  target_compile_options(${target} PRIVATE
    "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_link_options(${target} PRIVATE LINKER:-z,relro LINKER:-z,now)
  endif()
endfunction()

# Link-time optimisation lets the stream operations that the filters call
# take the platform's read and write in: each call level between a system
# call and the filter costs a return the processor mispredicts once the
# kernel has run, about half a percent of a run each. Only the project's own
# targets get it: GoogleTest, built from source for Windows, would warn that
# its old policies ignore it.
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

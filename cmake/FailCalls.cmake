# The fault library of the end-to-end tests (tests/e2e/fail_calls.cpp), built
# for the processor the program under test runs on. Each hook passes its call
# on to the C library's function of its own symbol's name, the name the
# headers redirect the call to in the build's ABI; a hook whose name the C
# library lacks would crash the program it is preloaded into. So the build
# checks, once the library is linked, that the C library it links against
# defines every function the library does.
#
# Run as a script (cmake -P) that check takes NM, LIBRARY and LIBC.
if(CMAKE_SCRIPT_MODE_FILE)
  cmake_policy(VERSION 3.25)
  function(defined_functions file out)
    execute_process(COMMAND ${NM} -D --defined-only -f sysv ${file}
      OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCHALL "[^\n]+" lines "${listing}")
    set(names "")
    foreach(line IN LISTS lines)
      # "fstat64@@GLIBC_2.33 |00000000000f6f20|   W  |              FUNC|...": a
      # function by its type, as 64-bit PowerPC's first ABI puts its
      # descriptors among the data; an indirect function by its class, i.
      if(line MATCHES "^([^ @|]+)[^|]*\\|[^|]*\\| *([A-Za-z]) *\\| *([^|]*)\\|")
        if(CMAKE_MATCH_3 STREQUAL "FUNC" OR CMAKE_MATCH_2 STREQUAL "i")
          list(APPEND names ${CMAKE_MATCH_1})
        endif()
      endif()
    endforeach()
    set(${out} ${names} PARENT_SCOPE)
  endfunction()

  defined_functions(${LIBRARY} hooks)
  list(REMOVE_ITEM hooks _init _fini)
  defined_functions(${LIBC} libc_functions)
  if(NOT hooks)
    message(FATAL_ERROR "${LIBRARY} defines no function")
  endif()
  foreach(hook IN LISTS hooks)
    if(NOT hook IN_LIST libc_functions)
      message(FATAL_ERROR "${LIBRARY} hooks ${hook}, which ${LIBC} does not define: "
                          "the hook would find no function to pass its call on to")
    endif()
  endforeach()
  return()
endif()

function(textconv_fail_calls source)
  add_library(fail_calls MODULE ${source})
  target_link_libraries(fail_calls PRIVATE ${CMAKE_DL_LIBS})
  # It comes ahead of any sanitizer runtime in the program, so it must not
  # need one.
  target_compile_options(fail_calls PRIVATE -fno-sanitize=all)
  target_link_options(fail_calls PRIVATE -fno-sanitize=all)
  textconv_settings(fail_calls)
  # Each hook looks itself up by its own address. Optimised at link time,
  # the Alpha compiler reached the exported hooks gp-relative, as if local,
  # which its linker refuses for a symbol that another library may stand in
  # for. The library needs no speed.
  set_property(TARGET fail_calls PROPERTY INTERPROCEDURAL_OPTIMIZATION OFF)

  # The C library the compiler links against: libc.so.6 on most processors,
  # libc.so.6.1 on Alpha.
  foreach(name libc.so.6 libc.so.6.1)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${name}
      OUTPUT_VARIABLE libc OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(IS_ABSOLUTE "${libc}")
      break()
    endif()
  endforeach()
  if(NOT IS_ABSOLUTE "${libc}")
    message(FATAL_ERROR "${CMAKE_CXX_COMPILER} names no C library (libc.so.6)")
  endif()
  set(checked ${CMAKE_CURRENT_BINARY_DIR}/fail_calls_checked)
  add_custom_command(OUTPUT ${checked}
    COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DLIBRARY=$<TARGET_FILE:fail_calls> -DLIBC=${libc}
            -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
    COMMAND ${CMAKE_COMMAND} -E touch ${checked}
    DEPENDS fail_calls ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
    COMMENT "Checking that the C library has every call fail_calls hooks")
  add_custom_target(fail_calls_check ALL DEPENDS ${checked})
endfunction()

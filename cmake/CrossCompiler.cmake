# Included by the toolchain files. A configure run without the cross
# compiler stops here, before project() caches anything: the flags a run
# caches without a compiler are empty, and would stay empty, without -O2 and
# -g, once the compiler is installed.
function(textconv_require_compiler program package)
  find_program(compiler ${program} NO_CACHE)
  if(NOT compiler)
    message(FATAL_ERROR "The cross compiler ${program} is not installed. "
                        "Debian has it in ${package}: apt-get install ${package}")
  endif()
endfunction()

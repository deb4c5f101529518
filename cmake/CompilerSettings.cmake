# Warnings, and what the failure report needs: every routine keeps its frame
# pointer and its own frame (no sibling calls), so that the report can walk
# from the failing call up to the main routine in an optimised build too.
function(textconv_settings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow
    -fno-omit-frame-pointer -fno-optimize-sibling-calls)
  target_compile_definitions(${target} PRIVATE _FILE_OFFSET_BITS=64)
endfunction()

# The x86-64 program run by qemu as processors that lack XSAVE, SSSE3 or
# AVX2, each row with the kernels its -U, -C and -R must run. qemu's x86
# has no AVX-512, so the table of the chooser's test alone holds that form.
# A sanitizer's runtime does not start under qemu: those builds leave them
# out.
if(CMAKE_CXX_FLAGS MATCHES "-fsanitize")
  return()
endif()
find_program(TEXTCONV_QEMU_X86_64 qemu-x86_64)
find_program(TEXTCONV_CXXFILT c++filt)
if(NOT TEXTCONV_QEMU_X86_64 OR NOT TEXTCONV_CXXFILT)
  message(WARNING "qemu-x86_64 (Debian: qemu-user) or c++filt not found: "
    "the tests of the program as other processors are left out")
  return()
endif()

set(models
  # SSE2 without SSSE3
  "qemu64 sse2::Upper sse2::Capitalize sse2::Symbols"
  # SSSE3 without XSAVE
  "Nehalem sse2::Upper sse2::Capitalize ssse3::Symbols"
  # AVX without AVX2
  "SandyBridge sse2::Upper sse2::Capitalize ssse3::Symbols"
  # AVX2, with XSAVE left off by the system
  "Haswell,-xsave sse2::Upper sse2::Capitalize ssse3::Symbols"
  "Haswell avx2::Upper avx2::Capitalize ssse3::Symbols")
foreach(row IN LISTS models)
  separate_arguments(row)
  list(GET row 0 model)
  string(REPLACE "," "_" name "${model}")
  add_test(NAME processor_model_${name}
    COMMAND sh ${PROJECT_SOURCE_DIR}/tests/processor_model.sh ${TEXTCONV_QEMU_X86_64}
            ${TEXTCONV_CXXFILT} $<TARGET_FILE:textconv> ${row})
  set_tests_properties(processor_model_${name} PROPERTIES TIMEOUT ${TEXTCONV_CASE_TIMEOUT})
endforeach()

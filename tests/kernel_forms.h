// The forms of the kernels that this processor can run, for the unit tests,
// the fuzzers and the benchmarks alike: the scalar one always, the SSE2 one
// where it has SSE2, the SSSE3 one where that or a wider one is chosen, the
// AVX2 one where that or the AVX-512 one is chosen, and that one where it
// is chosen.
#pragma once

#include <vector>

#include "convert.h"

using KernelForm = kernel::Form;

inline std::vector<KernelForm> KernelForms() {
  std::vector<KernelForm> forms = {kernel::Scalar};
#if TEXTCONV_X86_KERNELS
  if (kernel::Chosen.upper == kernel::Scalar.upper)
    return forms;
  forms.push_back(kernel::Sse2);
  if (kernel::Chosen.symbols != kernel::Sse2.symbols)
    forms.push_back(kernel::Ssse3);
  if (kernel::Chosen.upper == kernel::Avx2.upper)
    forms.push_back(kernel::Avx2);
  if (kernel::Chosen.symbols == kernel::Avx512.symbols)
    forms.push_back(kernel::Avx512);
#endif
  return forms;
}

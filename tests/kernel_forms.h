// The forms of the kernels that this processor runs, for the unit tests, the
// fuzzers and the benchmarks alike: the scalar one always, and the one chosen
// for the processor when that is another.
#pragma once

#include <vector>

#include "convert.h"

using KernelForm = kernel::Form;

inline std::vector<KernelForm> KernelForms() {
  std::vector<KernelForm> forms = {kernel::Scalar};
  if (kernel::Chosen.upper != kernel::Scalar.upper)
    forms.push_back(kernel::Chosen);
  return forms;
}

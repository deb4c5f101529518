// The forms of the kernels that this processor can run, as the table of
// forms says, for the unit tests, the fuzzers and the benchmarks alike.
#pragma once

#include <vector>

#include "kernels.h"

using KernelForm = kernel::Form;

inline std::vector<KernelForm> KernelForms() {
  std::vector<KernelForm> forms;
  for (const KernelForm& form : kernel::Forms)
    if (kernel::Runs(form, kernel::Reported))
      forms.push_back(form);
  return forms;
}

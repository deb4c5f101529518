// The forms of the kernels that this build has, for the unit tests, the
// fuzzers and the benchmarks alike.
#pragma once

#include <vector>

#include "convert.h"

struct KernelForm {
  const char* name;
  void (*upper)(const std::uint8_t*, std::uint8_t*, std::size_t);
  kernel::Removal (*symbols)(const std::uint8_t*, std::size_t, std::uint8_t*, std::size_t);
  bool (*capitalize)(const std::uint8_t*, std::uint8_t*, std::size_t, bool);
};

inline std::vector<KernelForm> KernelForms() {
  std::vector<KernelForm> forms = {
      {"Scalar", kernel::scalar::Upper, kernel::scalar::Symbols, kernel::scalar::Capitalize}};
#if TEXTCONV_FAST_KERNELS
  forms.push_back({"Fast", kernel::fast::Upper, kernel::fast::Symbols, kernel::fast::Capitalize});
#endif
  return forms;
}

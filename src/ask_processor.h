// Asks an x86 processor itself, for the platforms whose system does not keep
// its answers.
#pragma once

#include "platform.h"
#include "target_x86.h"

#if TEXTCONV_X86
#include <cpuid.h>

inline platform::Cpuid AskProcessor() noexcept {
  platform::Cpuid answers;
  unsigned eax = 0;
  unsigned ebx = 0;
  unsigned edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &answers.leaf1Ecx, &answers.leaf1Edx) == 0)
    return {};
  if (__get_cpuid_count(7, 0, &eax, &answers.leaf7Ebx, &answers.leaf7Ecx, &edx) == 0) {
    answers.leaf7Ebx = 0;
    answers.leaf7Ecx = 0;
  }
  return answers;
}
#else
inline platform::Cpuid AskProcessor() noexcept { return {}; }
#endif

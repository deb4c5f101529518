// What the x86 forms share: their kernels, as the table of forms names
// them, and the steps they all take.
#pragma once

#include "kernels.h"

#if TEXTCONV_X86
#include <immintrin.h>

namespace kernel::x86 {

namespace sse2 {
UpperKernel Upper;
SymbolsKernel Symbols;
CapitalizeKernel Capitalize;
}  // namespace sse2
namespace ssse3 {
SymbolsKernel Symbols;
}  // namespace ssse3
namespace avx2 {
UpperKernel Upper;
CapitalizeKernel Capitalize;
}  // namespace avx2
namespace avx512 {
SymbolsKernel Symbols;
#if defined(__x86_64__)
CapitalizeKernel Capitalize;
#endif
}  // namespace avx512

// A block's masks fill a machine word: 64 bytes a step on x86-64, 32 on
// 32-bit x86, whose registers would hold a 64-bit mask only in halves.
using Bits = std::uintptr_t;
constexpr std::size_t BlockSize = 8 * sizeof(Bits);

// others + marks + carry, and its carry out. Period is that carry from one
// block into the next: as one add with carry it stays in a register, where
// two adds, each asked for its own overflow, had the 32-bit program keep it
// in memory, a tenth of the step's time.
[[gnu::always_inline]] inline unsigned char AddWithCarry(unsigned char carry, Bits others,
                                                         Bits marks, Bits& sum) {
#if defined(__x86_64__)
  unsigned long long wide = 0;
  carry = _addcarry_u64(carry, others, marks, &wide);
  sum = wide;
  return carry;
#else
  return _addcarry_u32(carry, others, marks, &sum);
#endif
}

// The forms leave to the scalar ones the last bytes of a span, and the step
// that holds its 0x1A, at most one an input; Symbols after the kept bytes
// already packed.
inline std::size_t UpperRest(const std::uint8_t* in, std::size_t from, std::size_t n,
                             std::uint8_t* out) {
  return from + scalar::Upper(in + from, out + from, n - from);
}

inline CapitalizeResult CapitalizeRest(const std::uint8_t* in, std::size_t from, std::size_t n,
                                       std::uint8_t* out, bool period) {
  const CapitalizeResult rest = scalar::Capitalize(in + from, out + from, n - from, period);
  return {from + rest.taken, rest.period};
}

inline SymbolsResult SymbolsRest(const std::uint8_t* in, std::size_t from, std::size_t n,
                                 std::uint8_t* out, std::size_t written) {
  const SymbolsResult rest = scalar::Symbols(in + from, n - from, out + written);
  return {from + rest.taken, written + rest.written};
}

}  // namespace kernel::x86
#endif

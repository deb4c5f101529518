// The byte rules of the filters over spans, in the forms a processor may run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "target_x86.h"

// The filters' byte rules over n bytes at once, from in to out (which do not
// overlap). Each takes the bytes up to the first 0x1A, which ends the input,
// or all n, and says how many it took: it looks for the 0x1A itself, so that
// the stream need not search the span first, which took as long as a
// filter. Upper writes the bytes it takes. Capitalize writes them too,
// starting from Period (the next letter begins a sentence) and giving it
// back as the last byte taken leaves it. Symbols stores the bytes it keeps,
// packed, and says how many it kept; it may store anything into the rest of
// out's n bytes.
//
// The scalar forms are the rules as written, one byte at a time, and what a
// processor without a vector unit runs. Between two system calls of 256
// bytes each, a loop that takes several instructions a byte costs a tenth of
// the run, so x86 processors run forms that take 16 to 64 bytes a step, each
// family of instructions in a file of its own; the table of forms says
// which a processor can run.
namespace kernel {

// What Symbols made of a span.
struct SymbolsResult {
  std::size_t taken = 0;    // bytes before the first 0x1A, or all
  std::size_t written = 0;  // of those, the bytes stored
};

// What Capitalize made of a span.
struct CapitalizeResult {
  std::size_t taken = 0;  // bytes before the first 0x1A, or all
  bool period = false;    // as the last of them leaves it
};

// The three kernels' types, which every form's functions have.
using UpperKernel = std::size_t(const std::uint8_t* in, std::uint8_t* out, std::size_t n);
using SymbolsKernel = SymbolsResult(const std::uint8_t* in, std::size_t n, std::uint8_t* out);
using CapitalizeKernel = CapitalizeResult(const std::uint8_t* in, std::uint8_t* out, std::size_t n,
                                          bool period);

namespace scalar {
UpperKernel Upper;
SymbolsKernel Symbols;
CapitalizeKernel Capitalize;
}  // namespace scalar

// What a processor reports through CPUID and XGETBV (platform::Cpuid, and
// XCR0 where the system has turned XGETBV on).
struct Processor {
  std::uint32_t leaf1Ecx = 0;
  std::uint32_t leaf1Edx = 0;
  std::uint32_t leaf7Ebx = 0;  // of subleaf 0
  std::uint64_t xcr0 = 0;
  std::uint32_t leaf7Ecx = 0;  // of subleaf 0
};

inline constexpr std::uint32_t Sse2Bit = 1U << 26;     // leaf 1, EDX
inline constexpr std::uint32_t Ssse3Bit = 1U << 9;     // leaf 1, ECX
inline constexpr std::uint32_t OsxsaveBit = 1U << 27;  // leaf 1, ECX
inline constexpr std::uint32_t AvxBit = 1U << 28;      // leaf 1, ECX
inline constexpr std::uint32_t PopcntBit = 1U << 23;   // leaf 1, ECX
inline constexpr std::uint32_t Avx2Bit = 1U << 5;      // leaf 7, EBX
// AVX-512 F, BW and VL, and VBMI2, with its byte compress.
inline constexpr std::uint32_t Avx512Bits = 1U << 16 | 1U << 30 | 1U << 31;  // leaf 7, EBX
inline constexpr std::uint32_t Vbmi2Bit = 1U << 6;                           // leaf 7, ECX
// The system saves the SSE and the AVX registers on a switch of threads,
// and with the AVX-512 ones the mask registers and the upper halves.
inline constexpr std::uint64_t WideStateBits = 0x6;
inline constexpr std::uint64_t Avx512StateBits = 0xE6;

// The kernels of one form, and every bit the processor must report for it
// to run them.
struct Form {
  const char* name;
  Processor needs;
  UpperKernel* upper;
  SymbolsKernel* symbols;
  CapitalizeKernel* capitalize;
};

constexpr bool Runs(const Form& form, const Processor& reports) noexcept {
  const Processor& needs = form.needs;
  return (reports.leaf1Ecx & needs.leaf1Ecx) == needs.leaf1Ecx &&
         (reports.leaf1Edx & needs.leaf1Edx) == needs.leaf1Edx &&
         (reports.leaf7Ebx & needs.leaf7Ebx) == needs.leaf7Ebx &&
         (reports.xcr0 & needs.xcr0) == needs.xcr0 &&
         (reports.leaf7Ecx & needs.leaf7Ecx) == needs.leaf7Ecx;
}

// Every form, the fastest first and the scalar one, which needs nothing,
// last.
extern const std::span<const Form> Forms;

// The first form the processor runs.
const Form& Choose(const Processor& reports) noexcept;

// What this processor reported as the program started, and the form chosen
// from it.
extern const Processor Reported;
extern const Form Chosen;

}  // namespace kernel

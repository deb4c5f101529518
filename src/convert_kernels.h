// The byte rules of the filters over spans.
#pragma once

#include <cstddef>
#include <cstdint>

#include "byte_rules.h"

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
// the run, so x86 processors with SSE2 run forms that take 16 to 64 bytes a
// step, those with SSSE3 pack the kept bytes of 16 by one shuffle, those
// with AVX2 take case 32 bytes a step, and those with AVX-512's byte
// compress (VBMI2) pack 64 bytes by that one instruction (32 in 32-bit
// programs) and, on x86-64, take sentence case 64 bytes a step, with the
// masks in mask registers. A 32-bit x86 processor may lack SSE2 or SSSE3,
// any may lack AVX2 or AVX-512: what it reports decides.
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

namespace scalar {
std::size_t Upper(const std::uint8_t* in, std::uint8_t* out, std::size_t n);
SymbolsResult Symbols(const std::uint8_t* in, std::size_t n, std::uint8_t* out);
CapitalizeResult Capitalize(const std::uint8_t* in, std::uint8_t* out, std::size_t n, bool period);
}  // namespace scalar

#if defined(__x86_64__) || defined(__i386__)
#define TEXTCONV_X86_KERNELS 1
#else
#define TEXTCONV_X86_KERNELS 0
#endif
#if TEXTCONV_X86_KERNELS
namespace x86::sse2 {
std::size_t Upper(const std::uint8_t* in, std::uint8_t* out, std::size_t n);
SymbolsResult Symbols(const std::uint8_t* in, std::size_t n, std::uint8_t* out);
CapitalizeResult Capitalize(const std::uint8_t* in, std::uint8_t* out, std::size_t n, bool period);
}  // namespace x86::sse2
namespace x86::ssse3 {
SymbolsResult Symbols(const std::uint8_t* in, std::size_t n, std::uint8_t* out);
}  // namespace x86::ssse3
namespace x86::avx2 {
std::size_t Upper(const std::uint8_t* in, std::uint8_t* out, std::size_t n);
CapitalizeResult Capitalize(const std::uint8_t* in, std::uint8_t* out, std::size_t n, bool period);
}  // namespace x86::avx2
namespace x86::avx512 {
SymbolsResult Symbols(const std::uint8_t* in, std::size_t n, std::uint8_t* out);
#if defined(__x86_64__)
CapitalizeResult Capitalize(const std::uint8_t* in, std::uint8_t* out, std::size_t n, bool period);
#endif
}  // namespace x86::avx512
#endif

// The kernels of one form.
struct Form {
  const char* name;
  std::size_t (*upper)(const std::uint8_t* in, std::uint8_t* out, std::size_t n);
  SymbolsResult (*symbols)(const std::uint8_t* in, std::size_t n, std::uint8_t* out);
  CapitalizeResult (*capitalize)(const std::uint8_t* in, std::uint8_t* out, std::size_t n,
                                 bool period);
};

constexpr Form Scalar{"Scalar", scalar::Upper, scalar::Symbols, scalar::Capitalize};
#if TEXTCONV_X86_KERNELS
constexpr Form Sse2{"Sse2", x86::sse2::Upper, x86::sse2::Symbols, x86::sse2::Capitalize};
constexpr Form Ssse3{"Ssse3", x86::sse2::Upper, x86::ssse3::Symbols, x86::sse2::Capitalize};
// Symbols keeps its SSSE3 form: every processor with AVX2 has SSSE3.
constexpr Form Avx2{"Avx2", x86::avx2::Upper, x86::ssse3::Symbols, x86::avx2::Capitalize};
// 32-bit x86 takes sentence case from AVX2: its registers hold the 64-bit
// masks of the AVX-512 form only by way of memory, which made that form
// twice as slow as the SSE2 one.
#if defined(__x86_64__)
constexpr auto* Avx512Capitalize = x86::avx512::Capitalize;
#else
constexpr auto* Avx512Capitalize = x86::avx2::Capitalize;
#endif
constexpr Form Avx512{"Avx512", x86::avx2::Upper, x86::avx512::Symbols, Avx512Capitalize};
#endif

// What a processor reports through CPUID and XGETBV (platform::Cpuid, and
// XCR0 where it has one).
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

// The one choice of form, from what the processor reports. AVX2 counts only
// where the system saves its registers too, and with SSSE3, whose Symbols
// its form runs; AVX-512 only with AVX2 and POPCNT, which its form also
// runs, and where the system saves its registers too.
constexpr Form Choose([[maybe_unused]] const Processor& reports) noexcept {
#if TEXTCONV_X86_KERNELS
  const bool sse2 = (reports.leaf1Edx & Sse2Bit) != 0;
  const bool ssse3 = sse2 && (reports.leaf1Ecx & Ssse3Bit) != 0;
  const bool wideRegistersSaved =
      (reports.leaf1Ecx & (OsxsaveBit | AvxBit)) == (OsxsaveBit | AvxBit) &&
      (reports.xcr0 & WideStateBits) == WideStateBits;
  const bool avx2 = ssse3 && (reports.leaf7Ebx & Avx2Bit) != 0 && wideRegistersSaved;
  const bool avx512 = avx2 && (reports.leaf1Ecx & PopcntBit) != 0 &&
                      (reports.leaf7Ebx & Avx512Bits) == Avx512Bits &&
                      (reports.leaf7Ecx & Vbmi2Bit) != 0 &&
                      (reports.xcr0 & Avx512StateBits) == Avx512StateBits;
  if (avx512)
    return Avx512;
  if (avx2)
    return Avx2;
  if (ssse3)
    return Ssse3;
  if (sse2)
    return Sse2;
#endif
  return Scalar;
}

// Asked of the processor once, at start.
extern const Form Chosen;

}  // namespace kernel

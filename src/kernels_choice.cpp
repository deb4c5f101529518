// The table of forms, and the one look at the processor that chooses among
// them as the program starts.
#include <algorithm>
#include <iterator>

#include "kernels_x86.h"
#include "platform.h"

namespace kernel {
namespace {

#if TEXTCONV_X86
// A 32-bit x86 processor may lack SSE2 or SSSE3, any may lack AVX2 or
// AVX-512: what it reports decides. AVX2 counts only where the system saves
// its registers too, and with SSSE3, whose Symbols its form runs; AVX-512
// only with AVX2 and POPCNT, which its form also runs, and where the system
// saves its registers too.
constexpr Processor Sse2Needs{.leaf1Edx = Sse2Bit};
constexpr Processor Ssse3Needs{.leaf1Ecx = Ssse3Bit, .leaf1Edx = Sse2Bit};
constexpr Processor Avx2Needs{.leaf1Ecx = Ssse3Bit | OsxsaveBit | AvxBit,
                              .leaf1Edx = Sse2Bit,
                              .leaf7Ebx = Avx2Bit,
                              .xcr0 = WideStateBits};
constexpr Processor Avx512Needs{.leaf1Ecx = Ssse3Bit | OsxsaveBit | AvxBit | PopcntBit,
                                .leaf1Edx = Sse2Bit,
                                .leaf7Ebx = Avx2Bit | Avx512Bits,
                                .xcr0 = Avx512StateBits,
                                .leaf7Ecx = Vbmi2Bit};

// 32-bit x86 takes sentence case from AVX2: its registers hold the 64-bit
// masks of the AVX-512 form only by way of memory, which made that form
// twice as slow as the SSE2 one.
#if defined(__x86_64__)
constexpr auto* Avx512Capitalize = x86::avx512::Capitalize;
#else
constexpr auto* Avx512Capitalize = x86::avx2::Capitalize;
#endif
#endif

constexpr Form AllForms[] = {
#if TEXTCONV_X86
    {"Avx512", Avx512Needs, x86::avx2::Upper, x86::avx512::Symbols, Avx512Capitalize},
    // Symbols keeps its SSSE3 form: every processor with AVX2 has SSSE3.
    {"Avx2", Avx2Needs, x86::avx2::Upper, x86::ssse3::Symbols, x86::avx2::Capitalize},
    {"Ssse3", Ssse3Needs, x86::sse2::Upper, x86::ssse3::Symbols, x86::sse2::Capitalize},
    {"Sse2", Sse2Needs, x86::sse2::Upper, x86::sse2::Symbols, x86::sse2::Capitalize},
#endif
    {"Scalar", {}, scalar::Upper, scalar::Symbols, scalar::Capitalize},
};
// So that every processor runs one of them.
static_assert(Runs(std::end(AllForms)[-1], Processor{}));

#if TEXTCONV_X86
// XGETBV faults unless the system has turned it on (OSXSAVE).
[[gnu::target("xsave")]] std::uint64_t SavedStates() noexcept {
  return static_cast<std::uint64_t>(_xgetbv(0));
}
#endif

// Only the AVX2 and AVX-512 forms need to know which registers the system
// saves.
Processor AskedAtStart() noexcept {
  const platform::Cpuid cpuid = platform::ProcessorIdentification();
  Processor reports{cpuid.leaf1Ecx, cpuid.leaf1Edx, cpuid.leaf7Ebx, 0, cpuid.leaf7Ecx};
#if TEXTCONV_X86
  if ((reports.leaf1Ecx & OsxsaveBit) != 0)
    reports.xcr0 = SavedStates();
#endif
  return reports;
}

}  // namespace

constexpr std::span<const Form> Forms{AllForms};

const Form& Choose(const Processor& reports) noexcept {
  return *std::ranges::find_if(Forms, [&reports](const Form& form) { return Runs(form, reports); });
}

const Processor Reported = AskedAtStart();
const Form Chosen = Choose(Reported);

}  // namespace kernel

// The byte rules of the filters, and the streams' search, over spans.
#pragma once

#include <cstddef>
#include <cstdint>

// The filters' byte rules over n bytes at once, from in to out (which do not
// overlap). Upper writes n bytes. Capitalize writes n bytes, starting from
// Period (the next letter begins a sentence) and returning it as the last
// byte leaves it. Symbols writes the bytes below 0x7F into room bytes of out:
// it takes bytes until it has taken n or the room is full. Find gives the
// place of the first of n bytes that equals byte, or n: the streams' search
// for the 0x1A that ends the input, which takes as long as a filter.
//
// The scalar forms are the rules as written, one byte at a time, and what a
// processor without a vector unit runs. Between two system calls of 256
// bytes each, a loop that takes several instructions a byte costs a tenth of
// the run, so x86 processors with SSE2 run forms that take 16 to 64 bytes a
// step. A 32-bit x86 processor may lack SSE2: what it reports decides.
namespace kernel {

struct Removal {
  std::size_t taken;
  std::size_t kept;
};

namespace scalar {
void Upper(const std::uint8_t* in, std::uint8_t* out, std::size_t n);
Removal Symbols(const std::uint8_t* in, std::size_t n, std::uint8_t* out, std::size_t room);
bool Capitalize(const std::uint8_t* in, std::uint8_t* out, std::size_t n, bool Period);
std::size_t Find(const std::uint8_t* in, std::size_t n, std::uint8_t byte);
}  // namespace scalar

#if defined(__x86_64__) || defined(__i386__)
#define TEXTCONV_FAST_KERNELS 1
#else
#define TEXTCONV_FAST_KERNELS 0
#endif

#if TEXTCONV_FAST_KERNELS
namespace fast {
void Upper(const std::uint8_t* in, std::uint8_t* out, std::size_t n);
Removal Symbols(const std::uint8_t* in, std::size_t n, std::uint8_t* out, std::size_t room);
bool Capitalize(const std::uint8_t* in, std::uint8_t* out, std::size_t n, bool Period);
std::size_t Find(const std::uint8_t* in, std::size_t n, std::uint8_t byte);
}  // namespace fast
#endif

// The kernels of one form.
struct Form {
  const char* name;
  void (*upper)(const std::uint8_t* in, std::uint8_t* out, std::size_t n);
  Removal (*symbols)(const std::uint8_t* in, std::size_t n, std::uint8_t* out, std::size_t room);
  bool (*capitalize)(const std::uint8_t* in, std::uint8_t* out, std::size_t n, bool Period);
  std::size_t (*find)(const std::uint8_t* in, std::size_t n, std::uint8_t byte);
};

constexpr Form Scalar{"Scalar", scalar::Upper, scalar::Symbols, scalar::Capitalize, scalar::Find};
#if TEXTCONV_FAST_KERNELS
// The C library of x86-64 searches faster than SSE2 can (glibc: with AVX2);
// the one of 32-bit Windows a byte at a time.
#if defined(__i386__)
constexpr Form Fast{"Fast", fast::Upper, fast::Symbols, fast::Capitalize, fast::Find};
#else
constexpr Form Fast{"Fast", fast::Upper, fast::Symbols, fast::Capitalize, scalar::Find};
#endif
#endif

// The bit of EDX in which leaf 1 of CPUID reports SSE2.
inline constexpr std::uint32_t Sse2Bit = 1U << 26;

// The one choice of form, from the features a processor reports (EDX of
// CPUID leaf 1; none from a processor without CPUID).
constexpr Form Choose(std::uint32_t features) {
#if TEXTCONV_FAST_KERNELS
  if ((features & Sse2Bit) != 0)
    return Fast;
#endif
  return Scalar;
}

#if defined(__i386__)
// Asked of the processor once, at start.
extern const Form Chosen;
#else
// Every x86-64 processor has SSE2 and no other kind has it: the choice is
// made when compiling, and the filters call the kernels directly.
constexpr Form Chosen = Choose(TEXTCONV_FAST_KERNELS ? Sse2Bit : 0U);
#endif

// How many bytes at the start Symbols would drop.
std::size_t LeadingDropped(const std::uint8_t* in, std::size_t n);

}  // namespace kernel

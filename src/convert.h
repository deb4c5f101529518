// The conversion: the driver that opens both files and the three byte filters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "textio.h"

extern TextStream FileIn;
extern TextStream FileOut;

void DoConvert(const std::string& InputFile, const std::string& OutputFile, char Flag);

void ConvUpper();
void ConvCapitalize();
void ConvSymbols();

constexpr std::uint8_t LowCase(std::uint8_t Ch) {
  return Ch >= 'A' && Ch <= 'Z' ? static_cast<std::uint8_t>(Ch + 0x20) : Ch;
}

constexpr std::uint8_t UpCase(std::uint8_t Ch) {
  return Ch >= 'a' && Ch <= 'z' ? static_cast<std::uint8_t>(Ch - 0x20) : Ch;
}

// The filters' byte rules over n bytes at once, from in to out (which do not
// overlap). Upper writes n bytes. Capitalize writes n bytes, starting from
// Period (the next letter begins a sentence) and returning it as the last
// byte leaves it. Symbols writes the bytes below 0x7F into room bytes of out:
// it takes bytes until it has taken n or the room is full.
//
// The scalar forms are the rules as written, one byte at a time, and what a
// processor without a vector unit runs (the 32-bit Windows build assumes
// none). Between two system calls of 256 bytes each, a loop that takes
// several instructions a byte costs a tenth of the run, so x86-64 has forms
// that take 16 or 64 bytes a step.
namespace kernel {

struct Removal {
  std::size_t taken;
  std::size_t kept;
};

namespace scalar {
void Upper(const std::uint8_t* in, std::uint8_t* out, std::size_t n);
Removal Symbols(const std::uint8_t* in, std::size_t n, std::uint8_t* out, std::size_t room);
bool Capitalize(const std::uint8_t* in, std::uint8_t* out, std::size_t n, bool Period);
}  // namespace scalar

#if defined(__x86_64__)
#define TEXTCONV_FAST_KERNELS 1
namespace fast {
void Upper(const std::uint8_t* in, std::uint8_t* out, std::size_t n);
Removal Symbols(const std::uint8_t* in, std::size_t n, std::uint8_t* out, std::size_t room);
bool Capitalize(const std::uint8_t* in, std::uint8_t* out, std::size_t n, bool Period);
}  // namespace fast
namespace best = fast;
#else
namespace best = scalar;
#endif

// How many bytes at the start Symbols would drop.
std::size_t LeadingDropped(const std::uint8_t* in, std::size_t n);

}  // namespace kernel

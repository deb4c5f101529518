// The filters' byte rules as written, one byte at a time: what every other
// form is held to, and what a processor without a vector unit runs.
#include "byte_rules.h"
#include "kernels.h"

namespace kernel::scalar {
namespace {

constexpr bool IsLetter(std::uint8_t Ch) { return LowCase(Ch) != UpCase(Ch); }
constexpr bool IsMark(std::uint8_t Ch) { return Ch == '!' || Ch == '.' || Ch == '?'; }

}  // namespace

std::size_t Upper(const std::uint8_t* in, std::uint8_t* out, std::size_t n) {
  std::size_t i = 0;
  for (; i < n && in[i] != CtrlZ; ++i) out[i] = UpCase(in[i]);
  return i;
}

SymbolsResult Symbols(const std::uint8_t* in, std::size_t n, std::uint8_t* out) {
  std::size_t written = 0;
  std::size_t i = 0;
  for (; i < n && in[i] != CtrlZ; ++i)
    if (SymbolsWrites(in[i]))
      out[written++] = in[i];
  return {i, written};
}

CapitalizeResult Capitalize(const std::uint8_t* in, std::uint8_t* out, std::size_t n, bool period) {
  std::size_t i = 0;
  for (; i < n && in[i] != CtrlZ; ++i) {
    const std::uint8_t Ch = in[i];
    if (IsMark(Ch)) {
      out[i] = Ch;
      period = true;
    } else if (IsLetter(Ch)) {
      out[i] = period ? UpCase(Ch) : LowCase(Ch);
      period = false;
    } else {
      out[i] = Ch;
    }
  }
  return {i, period};
}

}  // namespace kernel::scalar

// The byte rules that the streams, the filters and their kernels share.
#pragma once

#include <cstdint>

// The byte that ends the input wherever it comes.
inline constexpr std::uint8_t CtrlZ = 0x1A;

// ConvSymbols writes only the bytes below 0x7F.
constexpr bool SymbolsWrites(std::uint8_t Ch) { return Ch < 0x7F; }

// The two case steps: only the ASCII letters change, by 0x20.
constexpr std::uint8_t LowCase(std::uint8_t Ch) {
  return Ch >= 'A' && Ch <= 'Z' ? static_cast<std::uint8_t>(Ch + 0x20) : Ch;
}

constexpr std::uint8_t UpCase(std::uint8_t Ch) {
  return Ch >= 'a' && Ch <= 'z' ? static_cast<std::uint8_t>(Ch - 0x20) : Ch;
}

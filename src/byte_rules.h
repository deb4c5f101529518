// The two case steps of the byte rules, for the filters and their kernels
// alike: only the ASCII letters change, by 0x20.
#pragma once

#include <cstdint>

constexpr std::uint8_t LowCase(std::uint8_t Ch) {
  return Ch >= 'A' && Ch <= 'Z' ? static_cast<std::uint8_t>(Ch + 0x20) : Ch;
}

constexpr std::uint8_t UpCase(std::uint8_t Ch) {
  return Ch >= 'a' && Ch <= 'z' ? static_cast<std::uint8_t>(Ch - 0x20) : Ch;
}

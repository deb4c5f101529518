// The conversion: the driver that opens both files and the three byte filters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "convert_kernels.h"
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

// The conversion: the driver that opens both files and the three byte filters.
#pragma once

#include <string>

#include "byte_rules.h"
#include "kernels.h"
#include "textio.h"

extern TextStream FileIn;
extern TextStream FileOut;

void DoConvert(const std::string& InputFile, const std::string& OutputFile, char Flag);

void ConvUpper();
void ConvCapitalize();
void ConvSymbols();

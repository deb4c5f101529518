// What the user sees when an I/O error ends the run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "failure.h"

std::string_view ErrorClass(std::uint16_t number);
std::string ErrorMessage(std::uint16_t number);

// The report's lines without their line ends; the last one is empty.
std::vector<std::string> ReportLines(const IoError& error);

// Writes the report to standard error. A failure while doing so only cuts
// the report short.
void ReportFailure(const IoError& error) noexcept;

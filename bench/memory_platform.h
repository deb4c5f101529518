#pragma once

#include <cstdint>
#include <vector>

// Every open of a file for reading reads this from its start.
void UseMemoryInput(const std::vector<std::uint8_t>& input);

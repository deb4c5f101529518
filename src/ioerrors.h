// The I/O error numbers with a meaning of their own; see the report's table.
#pragma once

#include <cstdint>

namespace ioerr {
inline constexpr std::uint16_t FileNotFound = 2;
inline constexpr std::uint16_t InvalidFilename = 3;
inline constexpr std::uint16_t TooManyOpenFiles = 4;
inline constexpr std::uint16_t AccessDenied = 5;
inline constexpr std::uint16_t InvalidHandle = 6;
inline constexpr std::uint16_t DiskFull = 101;
inline constexpr std::uint16_t FileNotAssigned = 102;
inline constexpr std::uint16_t FileNotOpen = 103;
inline constexpr std::uint16_t NotOpenForInput = 104;
inline constexpr std::uint16_t NotOpenForOutput = 105;
inline constexpr std::uint16_t OutOfMemory = 203;
}  // namespace ioerr

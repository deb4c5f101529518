// The Windows platform's own rule for a write, kept apart from the system's
// headers so that its tests can hold it.
#pragma once

#include <cstdint>

#include "ioerrors.h"

namespace platform::win32 {

// A console with one of these output code pages counts what it wrote in its
// own units, not in bytes: a short write to it is complete.
constexpr bool ShortWriteCompleteOnCodePage(std::uint32_t codePage) {
  switch (codePage) {
    case 1200:   // UTF-16 little endian
    case 1201:   // UTF-16 big endian
    case 12000:  // UTF-32 little endian
    case 12001:  // UTF-32 big endian
    case 65000:  // UTF-7
    case 65001:  // UTF-8
      return true;
    default: return false;
  }
}

// On a console, a short write is complete only with one of those code pages;
// anything else that is not a console takes a short write as it is.
constexpr bool ShortWriteComplete(bool console, std::uint32_t codePage) {
  return console && ShortWriteCompleteOnCodePage(codePage);
}

// What a write comes to from what the system reported: a failed write fails
// whatever it counted, so that no console's code page can save it, and only
// a short one asks whether the handle takes it as complete.
template <typename ShortComplete>
constexpr std::uint16_t WriteOutcome(bool succeeded, std::uint32_t counted, std::uint32_t size,
                                     ShortComplete shortComplete) {
  if (succeeded && (counted == size || shortComplete()))
    return 0;
  return ioerr::DiskFull;
}

}  // namespace platform::win32

#pragma once

#include <cstdint>
#include <functional>

#include "failure.h"

// The number of the I/O error that the operation raises, or 0.
inline std::uint16_t ErrorOf(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const IoError& error) {
    return error.number;
  }
  return 0;
}

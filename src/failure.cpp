#include "failure.h"

#include <cstddef>

namespace {

// The return places of the routines running now, innermost last. Only the
// innermost fit in an error's frames, so deeper calls wrap around and
// overwrite the outermost.
std::array<const void*, IoError::MaxFrames> Callers{};
std::size_t CallerCount = 0;

void CollectCallers(IoError& error) {
  for (std::size_t i = CallerCount; i > 0 && error.frameCount < IoError::MaxFrames; --i)
    error.frames[static_cast<std::size_t>(error.frameCount++)] =
        reinterpret_cast<std::uintptr_t>(Callers[(i - 1) % Callers.size()]);
}

}  // namespace

CalledRoutine::CalledRoutine(const void* returnPlace) noexcept {
  Callers[CallerCount++ % Callers.size()] = returnPlace;
}

CalledRoutine::~CalledRoutine() { --CallerCount; }

[[gnu::noinline]] void RaiseIoError(std::uint16_t number, const void* place) {
  IoError error;
  error.number = number;
  error.frames[0] = reinterpret_cast<std::uintptr_t>(place);
  error.frameCount = 1;
  CollectCallers(error);
  throw error;
}

void RaiseIoErrorHere(std::uint16_t number) { RaiseIoError(number, RETURN_PLACE()); }

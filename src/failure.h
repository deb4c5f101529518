// The failure that ends a run: the I/O error a failed stream operation
// raises, with the places of the routines it unwinds, for the report.
#pragma once

#include <array>
#include <cstdint>

// Thrown by a failed stream operation and caught only by the entry, which
// reports it. frames[0] is the return place of the failing stream operation;
// the rest are the return places of the routines that hold a CalledRoutine,
// innermost first.
struct IoError {
  static constexpr int MaxFrames = 16;
  std::uint16_t number = 0;
  int frameCount = 0;
  std::array<std::uintptr_t, MaxFrames> frames{};
};

// Held by each routine that the failure report counts as a frame, for as
// long as it runs, with where it returns to in its caller: the routines keep
// these records themselves, as reading them off the stack would depend on
// each processor's frame layout. The main routine holds none; its place is
// the return place of the routine it called.
class CalledRoutine {
 public:
  explicit CalledRoutine(const void* returnPlace) noexcept;
  ~CalledRoutine();
  CalledRoutine(const CalledRoutine&) = delete;
  CalledRoutine& operator=(const CalledRoutine&) = delete;
};

// Where the routine running now returns to in its caller. The return
// register holds more than that on some processors: on sparc the call's own
// address, 8 bytes before the return, on hppa the privilege level in the two
// low bits. The compiler knows each one's rule.
#define RETURN_PLACE() __builtin_extract_return_addr(__builtin_return_address(0))

[[noreturn]] void RaiseIoError(std::uint16_t number, const void* place);
// For the checks that are inlined into the routine that called the stream
// operation: the place is where the check calls this, in that routine.
[[noreturn, gnu::noinline]] void RaiseIoErrorHere(std::uint16_t number);

// Buffered byte streams over files and the standard handles, and the
// numbered I/O errors that every failed stream operation raises.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform.h"

inline constexpr std::uint8_t CtrlZ = 0x1A;
inline constexpr std::int32_t BufferSize = 256;

// Thrown by a failed stream operation and caught only by the entry, which
// reports it. Frames[0] is the place right after the failing call; the rest
// are the return places of the calling routines up to the main routine.
struct IoError {
  static constexpr int MaxFrames = 16;
  std::uint16_t Number = 0;
  int FrameCount = 0;
  std::array<std::uintptr_t, MaxFrames> Frames{};
};

// The main routine's frame, where the walk for IoError::Frames stops; until it
// is set, an error carries only the place of the failure.
void MarkMainFrame(const void* frame);

[[noreturn]] void RaiseIoError(std::uint16_t number, const void* place);

class TextStream {
 public:
  enum class State : std::uint8_t { Closed, Reading, Writing };

  void Bind(std::string_view path);
  void AttachStandard(platform::Standard which);

  // Every operation below raises IoError when it fails. The slow halves are
  // out of line so that their return address is the caller's place.
  [[gnu::noinline]] void OpenRead();
  [[gnu::noinline]] void Create();
  [[gnu::noinline]] void Close();
  [[gnu::noinline]] void WriteString(std::string_view text);
  [[gnu::noinline]] void WriteLineEnd();
  [[gnu::noinline]] void ReadRestOfLine();

  // True at the end of data or in front of a 0x1A byte, which is never consumed.
  [[gnu::always_inline]] bool AtEnd() {
    if (position_ < fill_) [[likely]]
      return buffer_[static_cast<std::size_t>(position_)] == CtrlZ;
    return AtEndSlow();
  }

  // 0x1A once the data is exhausted.
  [[gnu::always_inline]] std::uint8_t ReadByte() {
    if (position_ < fill_) [[likely]]
      return buffer_[static_cast<std::size_t>(position_++)];
    return ReadByteSlow();
  }

  [[gnu::always_inline]] void WriteByte(std::uint8_t byte) {
    if (position_ < writeLimit_) [[likely]] {
      buffer_[static_cast<std::size_t>(position_++)] = byte;
      return;
    }
    WriteByteSlow(byte);
  }

  State state() const { return state_; }

 private:
  [[gnu::noinline]] bool AtEndSlow();
  [[gnu::noinline]] std::uint8_t ReadByteSlow();
  [[gnu::noinline]] void WriteByteSlow(std::uint8_t byte);

  std::uint16_t ReadableError() const;
  std::uint16_t WritableError() const;
  std::uint16_t Refill();
  std::uint16_t WriteOut();
  std::uint16_t Put(std::string_view text);
  std::uint16_t CloseStream();
  std::uint16_t Opened(platform::Handle handle, State state);

  std::int32_t position_ = 0;
  std::int32_t fill_ = 0;        // valid bytes while reading, 0 otherwise
  std::int32_t writeLimit_ = 0;  // where the inline write must stop: 0 unless writing unpushed
  State state_ = State::Closed;
  bool bound_ = false;
  bool standard_ = false;
  bool pushes_ = false;
  platform::Handle handle_ = platform::NoHandle;
  std::string name_;
  std::array<std::uint8_t, BufferSize> buffer_{};
};

extern TextStream StdIn;
extern TextStream StdOut;
extern TextStream StdErr;

// Sets up the platform and the three standard streams.
void StartStandardStreams();

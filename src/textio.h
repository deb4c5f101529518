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

  TextStream() noexcept = default;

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

  class Reader;
  class Writer;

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
  std::uint16_t Open(State state);
  void Opened(platform::Handle handle, State state);

  // While reading, the byte after the valid ones is always 0x1A, so that one
  // compare per byte finds both the end of the buffer and a 0x1A byte.
  // Aligned as the platform's own copies like it best.
  alignas(64) std::array<std::uint8_t, BufferSize + 1> buffer_ = [] {
    std::array<std::uint8_t, BufferSize + 1> buffer{};
    buffer[BufferSize] = CtrlZ;
    return buffer;
  }();
  std::int32_t position_ = 0;
  std::int32_t fill_ = 0;        // valid bytes while reading, 0 otherwise
  std::int32_t writeLimit_ = 0;  // where the inline write must stop: 0 unless writing unpushed
  State state_ = State::Closed;
  bool bound_ = false;
  bool standard_ = false;
  bool pushes_ = false;
  platform::Handle handle_ = platform::NoHandle;
  std::string name_;
};

// The byte-at-a-time operations. A view keeps its stream's position in a
// local, so that the per-byte path stays in registers; the stream is brought
// up to date before every slow path (refill, write-out, raising an error)
// and when the view ends. One view per stream at a time. A view that ends
// while an I/O error unwinds writes back its own position; the run ends
// with that error, so the stream is never used again. (Anything that made
// the destructor conditional kept the position out of registers.)
class TextStream::Reader {
 public:
  explicit Reader(TextStream& stream) : stream_(stream) { Load(); }
  ~Reader() { Store(); }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // True at the end of data or in front of a 0x1A byte, which is never consumed.
  [[gnu::always_inline]] bool AtEnd() {
    if (*next_ != CtrlZ) [[likely]]
      return false;
    Store();
    const bool atEnd = stream_.AtEndSlow();
    Load();
    return atEnd;
  }

  // 0x1A once the data is exhausted.
  [[gnu::always_inline]] std::uint8_t ReadByte() {
    if (*next_ != CtrlZ) [[likely]]
      return *next_++;
    Store();
    const std::uint8_t byte = stream_.ReadByteSlow();
    Load();
    return byte;
  }

 private:
  // A stream that is not reading has no sentinel: the view then looks at the
  // buffer's last byte, which data never reaches and which is always 0x1A,
  // so that every operation goes to the slow path and its error. The base is
  // chosen so that writing the position back leaves it as it was.
  [[gnu::always_inline]] void Load() {
    const std::int32_t position = stream_.position_;
    const std::int32_t at = stream_.state_ == State::Reading ? position : BufferSize;
    next_ = stream_.buffer_.data() + at;
    base_ = next_ - position;
  }
  [[gnu::always_inline]] void Store() {
    stream_.position_ = static_cast<std::int32_t>(next_ - base_);
  }

  TextStream& stream_;
  const std::uint8_t* next_;
  const std::uint8_t* base_;
};

class TextStream::Writer {
 public:
  explicit Writer(TextStream& stream) : stream_(stream) { Load(); }
  ~Writer() { Store(); }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  [[gnu::always_inline]] void WriteByte(std::uint8_t byte) {
    if (next_ < limit_) [[likely]] {
      *next_++ = byte;
      return;
    }
    Slow(byte);
  }

  // Writes the byte only when keep is true, without a branch on it: the byte
  // is stored either way and the position moves on only when kept.
  [[gnu::always_inline]] void WriteByteIf(bool keep, std::uint8_t byte) {
    if (next_ < limit_) [[likely]] {
      *next_ = byte;
      next_ += keep;
      return;
    }
    if (keep)
      Slow(byte);
  }

 private:
  [[gnu::always_inline]] void Slow(std::uint8_t byte) {
    Store();
    stream_.WriteByteSlow(byte);
    Load();
  }
  [[gnu::always_inline]] void Load() {
    next_ = stream_.buffer_.data() + stream_.position_;
    limit_ = stream_.buffer_.data() + stream_.writeLimit_;
  }
  [[gnu::always_inline]] void Store() {
    stream_.position_ = static_cast<std::int32_t>(next_ - stream_.buffer_.data());
  }

  TextStream& stream_;
  std::uint8_t* next_;
  std::uint8_t* limit_;
};

extern TextStream StdIn;
extern TextStream StdOut;
extern TextStream StdErr;

// Sets up the platform and the three standard streams.
void StartStandardStreams();

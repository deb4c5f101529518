// Buffered byte streams over files and the standard handles.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "byte_rules.h"
#include "failure.h"
#include "platform.h"

inline constexpr std::int32_t BufferSize = 256;

// A stream moves bytes through its one 256-byte buffer: a reading stream
// refills it with one platform read once its bytes are used up, a writing
// stream hands it over when it is full and another byte is due, and the
// rest at close.
//
// The byte operations (AtEnd, ReadByte, WriteByte) are the rules one byte at
// a time, which the tests hold the spans to; the console writes strings and
// line ends and reads the rest of a line. The filters move spans of the same
// buffer, which makes the same platform calls in the same order:
//   ReadBuffered() the unread bytes up to the end of the buffer, refilling
//               first when none are left; empty at the end of the input. A
//               0x1A among them ends the input: the filter looks for it as
//               it converts, consumes none from the first 0x1A on, and then
//               stops.
//   Consume(n)  steps past the first n bytes of that span.
//   WriteRoom() the buffer's free bytes, writing a full buffer out first; so
//               ask for room only when a byte is about to be stored.
//   Commit(n)   keeps the first n bytes stored into that room.
// A filter whose span may outgrow the room stores into the buffer ahead:
//   StoreAhead()   the next free slot, even of a full buffer not yet written
//                  out, with a buffer's worth of bytes from there to store
//                  into: a writing stream's buffer is a window that moves
//                  along a larger area.
//   CommitAhead(n) keeps the first n bytes stored there, as WriteRoom and
//                  Commit would byte by byte: a full buffer is written out
//                  when another byte is due, and the window moves on to
//                  what was stored past its end.
//
// Every operation that can fail raises IoError with a place in the routine
// that called it, so that the report names that routine: the return place
// of the operations, which are out of line for it, and for the span
// operations the place of their check, as they are inlined into the filters.
class TextStream {
 public:
  enum class State : std::uint8_t { Closed, Reading, Writing };

  void Bind(std::string_view path);
  void AttachStandard(platform::Standard which);

  [[gnu::noinline]] void OpenRead();
  [[gnu::noinline]] void Create();
  [[gnu::noinline]] void Close();

  // True at the end of data or in front of a 0x1A byte.
  [[gnu::noinline]] bool AtEnd();
  // 0x1A once the data is exhausted.
  [[gnu::noinline]] std::uint8_t ReadByte();
  [[gnu::noinline]] void WriteByte(std::uint8_t byte);
  [[gnu::noinline]] void WriteString(std::string_view text);
  [[gnu::noinline]] void WriteLineEnd();
  [[gnu::noinline]] void ReadRestOfLine();

  // Inlined, and with link-time optimisation the refill and the write-out
  // too, so that the platform's read and write return straight into the
  // filter's loop: after a system call each return the processor has to
  // take back up a call level is mispredicted, one to two percent of a run.
  [[gnu::always_inline]] std::span<const std::uint8_t> ReadBuffered() {
    if (const std::uint16_t error = Fetch(); error != 0) [[unlikely]]
      RaiseIoErrorHere(error);
    return BufferedSpan();
  }
  void Consume(std::size_t count) { position_ += static_cast<std::int32_t>(count); }
  [[gnu::always_inline]] std::span<std::uint8_t> WriteRoom() {
    if (const std::uint16_t error = MakeRoom(); error != 0) [[unlikely]]
      RaiseIoErrorHere(error);
    return FreeRoom();
  }
  void Commit(std::size_t count) {
    position_ += static_cast<std::int32_t>(count);
    if (pushes_) [[unlikely]]
      Push();
  }
  std::uint8_t* StoreAhead() { return Window() + position_; }
  // A writing stream's buffer is full and not yet written out.
  bool Full() const { return position_ == BufferSize; }
  [[gnu::always_inline]] void CommitAhead(std::size_t count) {
    if (const std::uint16_t error = StoredAhead(count); error != 0) [[unlikely]]
      RaiseIoErrorHere(error);
  }

  State state() const { return state_; }

 private:
  [[gnu::noinline]] void Push();

  std::uint16_t ReadableError() const;
  std::uint16_t WritableError() const;
  std::uint16_t Fetch();
  std::span<const std::uint8_t> BufferedSpan() const;
  bool Stopped() const;
  std::uint16_t MakeRoom();
  std::span<std::uint8_t> FreeRoom();
  std::uint16_t StoredAhead(std::size_t count);
  std::uint8_t* Window() { return buffer_.data() + window_; }
  std::uint16_t PushEach(std::size_t count);
  std::uint16_t Refill();
  std::uint16_t WriteOut();
  std::uint16_t Put(std::string_view text);
  std::uint16_t Open(State state);
  std::uint16_t CloseStream();
  void Opened(platform::Handle handle, State state);

  // Aligned as the platform's own copies like it best. A reading stream's
  // buffer is the area's first 256 bytes; a writing stream's starts at
  // window_, which moves on as a filter stores ahead.
  static constexpr std::int32_t AreaSize = 16 * BufferSize;
  alignas(64) std::array<std::uint8_t, AreaSize> buffer_{};
  std::int32_t window_ = 0;
  std::int32_t position_ = 0;  // next byte to take, or next free slot, in the window
  std::int32_t fill_ = 0;      // valid bytes while reading
  State state_ = State::Closed;
  bool bound_ = false;
  bool standard_ = false;
  bool pushes_ = false;  // hands what it holds over after every write operation
  platform::Handle handle_ = platform::NoHandle;
  std::string name_;
};

extern TextStream StdIn;
extern TextStream StdOut;
extern TextStream StdErr;

// Sets up the platform and the three standard streams.
void StartStandardStreams();

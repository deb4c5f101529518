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

  class Transfer;

  State state() const { return state_; }

 private:
  bool DataAt(const std::uint8_t* byte) const { return byte < buffer_.data() + fill_; }

  std::uint16_t ReadableError() const;
  std::uint16_t WritableError() const;
  std::uint16_t Refill();
  std::uint16_t WriteOut();
  std::uint16_t Put(std::string_view text);
  std::uint16_t CloseStream();
  std::uint16_t Open(State state);
  std::uint16_t TakeWrites();
  void PlaceStop(std::int32_t reads);
  void RemoveStop();
  void Opened(platform::Handle handle, State state);

  // While reading, the byte after the valid ones is always 0x1A, so that one
  // compare per byte finds both the end of the buffer and a 0x1A byte.
  // Aligned as the platform's own copies like it best.
  alignas(64) std::array<std::uint8_t, BufferSize + 1> buffer_ = [] {
    std::array<std::uint8_t, BufferSize + 1> buffer{};
    buffer[BufferSize] = CtrlZ;
    return buffer;
  }();
  // The one-byte fields first fill the three bytes after the buffer.
  std::uint8_t covered_ = 0;  // the byte under the stop
  bool viewed_ = false;       // a view holds this input's position and the output's
  bool sinkUsed_ = false;     // a view wrote to this stream while it was not writing
  std::int32_t position_ = 0;
  std::int32_t fill_ = 0;  // valid bytes while reading, 0 otherwise
  // The buffer's room for unchecked writes: 0 unless writing unpushed.
  std::int32_t writeLimit_ = 0;
  std::int32_t stop_ = -1;  // where a stop covers a byte of the data, or -1
  State state_ = State::Closed;
  bool bound_ = false;
  bool standard_ = false;
  bool pushes_ = false;
  platform::Handle handle_ = platform::NoHandle;
  std::string name_;
};

// The byte-at-a-time operations, as the filters use them: one stream read
// and another written, at most one byte written per byte read, and an end
// test before every read. The view keeps both positions in locals, so that
// the per-byte path stays in registers, and needs one compare per byte: a
// 0x1A in the input buffer stops the fast path at the end of the valid
// bytes, at a 0x1A byte of the data, and at a stop, a 0x1A put in place of
// the byte whose read could overflow the output buffer (the byte it covers is
// put back). A write therefore checks nothing. Its write-out, or its error,
// comes at the next end test, before that test's own refill: no platform
// call happens in between, so the platform sees the calls in the order the
// stream operations make them. An output that is not plain buffered writing
// gets a stop after every byte.
//
// The view has nothing to do when it ends, so that the per-byte loop needs
// no cleanup when an error unwinds it and keeps its positions in registers:
// every slow path writes both positions back before it can raise, and an
// end test that answers true leaves the streams up to date. A view that
// stops before that calls Leave.
class TextStream::Transfer {
 public:
  // Which bytes the filter keeps, that is, answers with a kept write: a
  // table of 0 and 1 by byte value, or none when it keeps them all. It lets
  // the slow path see whether a full output buffer is about to take another
  // byte before the next refill; if so, that write-out is due before any
  // other platform call and is done at once, in the same slow path as the
  // refill before it. In a steady run the output then fills as the input
  // runs out, and one stop serves both.
  using KeptTable = std::array<std::uint8_t, 256>;

  Transfer(TextStream& in, TextStream& out, const KeptTable* kept = nullptr)
      : in_(in), out_(out), kept_(kept), at_(Hold(Enter(in, out, Room(out)))) {}
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  // True at the end of data or in front of a 0x1A byte, which is never consumed.
  [[gnu::always_inline]] bool AtEnd() {
    if (*at_.next != CtrlZ) [[likely]]
      return false;
    at_ = Hold(Resume(in_, out_, At(), kept_));
    return *at_.next == CtrlZ;
  }

  // 0x1A once the data is exhausted; the output position moves on all the same.
  [[gnu::always_inline]] std::uint8_t ReadByte() {
    if (*at_.next != CtrlZ) [[likely]]
      return *at_.next++;
    at_ = Hold(Resume(in_, out_, At(), kept_));
    if (in_.DataAt(at_.next))
      return *at_.next++;
    ++at_.out;
    return CtrlZ;
  }

  // Writes both positions back and puts back the byte under the stop.
  void Leave() { Leave(in_, out_, At()); }

  // Every read is followed by one write call: WriteByte when every byte is
  // kept, WriteByteIf when some are. The read has already moved the
  // output position on; a byte that is not kept moves it back.
  [[gnu::always_inline]] void WriteByte(std::uint8_t byte) { Out()[-1] = byte; }

  // Writes the byte only when kept is 1, without a branch on it: the byte
  // is stored either way and the position stays only when kept.
  [[gnu::always_inline]] void WriteByteIf(std::uint8_t kept, std::uint8_t byte) {
    Out()[-1] = byte;
    at_.out += std::uintptr_t{kept} - 1;
  }

 private:
  struct Cursor {
    const std::uint8_t* next;  // in the input buffer
    std::uint8_t* out;         // in the output buffer, or the sink
  };

  // The cursor as the view holds it: the output position as its distance
  // from the input position, so that one increment a byte moves both.
  struct Held {
    const std::uint8_t* next;
    std::uintptr_t out;
  };

  [[gnu::always_inline]] std::uint8_t* Out() const {
    return reinterpret_cast<std::uint8_t*>(reinterpret_cast<std::uintptr_t>(at_.next) + at_.out);
  }
  [[gnu::always_inline]] Cursor At() const { return {at_.next, Out()}; }
  [[gnu::always_inline]] static Held Hold(Cursor at) {
    return {at.next,
            reinterpret_cast<std::uintptr_t>(at.out) - reinterpret_cast<std::uintptr_t>(at.next)};
  }

  // How many reads may come before the next stop.
  static std::int32_t Room(const TextStream& out) { return out.writeLimit_ - out.position_ + 1; }
  static bool KeptAhead(const TextStream& in, const KeptTable* kept);
  static Cursor Enter(TextStream& in, TextStream& out, std::int32_t reads);
  [[gnu::noinline]] static Cursor Resume(TextStream& in, TextStream& out, Cursor at,
                                         const KeptTable* kept);
  static void Leave(TextStream& in, TextStream& out, Cursor at);

  TextStream& in_;
  TextStream& out_;
  const KeptTable* const kept_;
  Held at_;
};

extern TextStream StdIn;
extern TextStream StdOut;
extern TextStream StdErr;

// Sets up the platform and the three standard streams.
void StartStandardStreams();

#include "textio.h"

#include "ioerrors.h"

TextStream StdIn;
TextStream StdOut;
TextStream StdErr;

namespace {

const void* MainFrame = nullptr;

[[gnu::always_inline]] inline void RaiseIf(std::uint16_t number, const void* place) {
  if (number != 0) [[unlikely]]
    RaiseIoError(number, place);
}

// Walks the frame-pointer chain from here up to the main routine. Each frame
// holds the caller's frame pointer and, after it, the return address into the
// caller. Frames below the place (this function, the stream operation) are
// skipped; the stack grows down, so a frame that does not lie above the one
// before it ends the walk.
void CollectCallers(IoError& error, const void* place) {
  if (MainFrame == nullptr)
    return;
  auto frame = static_cast<void* const*>(__builtin_frame_address(0));
  bool found = false;
  for (int step = 0; step < 64 && error.FrameCount < IoError::MaxFrames; ++step) {
    auto caller = static_cast<void* const*>(frame[0]);
    const void* returnAddress = frame[1];
    if (found)
      error.Frames[static_cast<std::size_t>(error.FrameCount++)] =
          reinterpret_cast<std::uintptr_t>(returnAddress);
    else
      found = returnAddress == place;
    if (caller == MainFrame || caller <= frame || caller > MainFrame)
      return;
    frame = caller;
  }
}

}  // namespace

void MarkMainFrame(const void* frame) { MainFrame = frame; }

[[gnu::noinline]] void RaiseIoError(std::uint16_t number, const void* place) {
  IoError error;
  error.Number = number;
  error.Frames[0] = reinterpret_cast<std::uintptr_t>(place);
  error.FrameCount = 1;
  CollectCallers(error, place);
  throw error;
}

void StartStandardStreams() {
  platform::Start();
  StdIn.AttachStandard(platform::Standard::Input);
  StdOut.AttachStandard(platform::Standard::Output);
  StdErr.AttachStandard(platform::Standard::Error);
}

void TextStream::Bind(std::string_view path) {
  name_.assign(path);
  bound_ = true;
  state_ = State::Closed;
  position_ = fill_ = writeLimit_ = 0;
}

void TextStream::AttachStandard(platform::Standard which) {
  bound_ = standard_ = true;
  pushes_ = which != platform::Standard::Input;
  Opened(platform::StandardHandle(which),
         which == platform::Standard::Input ? State::Reading : State::Writing);
}

void TextStream::Opened(platform::Handle handle, State state) {
  handle_ = handle;
  state_ = state;
  position_ = fill_ = 0;
  buffer_[0] = CtrlZ;
  writeLimit_ = state == State::Writing && !pushes_ ? BufferSize : 0;
}

// Opening or creating an open stream closes it first.
std::uint16_t TextStream::Open(State state) {
  if (!bound_)
    return ioerr::FileNotAssigned;
  if (state_ != State::Closed)
    if (const std::uint16_t error = CloseStream(); error != 0)
      return error;
  platform::Handle handle = platform::NoHandle;
  const std::uint16_t error = state == State::Reading ? platform::OpenRead(name_, handle)
                                                      : platform::CreateWrite(name_, handle);
  if (error == 0)
    Opened(handle, state);
  return error;
}

void TextStream::OpenRead() { RaiseIf(Open(State::Reading), __builtin_return_address(0)); }

void TextStream::Create() { RaiseIf(Open(State::Writing), __builtin_return_address(0)); }

void TextStream::Close() { RaiseIf(CloseStream(), __builtin_return_address(0)); }

std::uint16_t TextStream::CloseStream() {
  if (state_ == State::Closed)
    return ioerr::FileNotOpen;
  const std::uint16_t writeError = state_ == State::Writing ? WriteOut() : 0;
  std::uint16_t closeError = 0;
  if (!standard_) {
    closeError = platform::Close(handle_);
    handle_ = platform::NoHandle;
  }
  state_ = State::Closed;
  position_ = fill_ = writeLimit_ = 0;
  // A view may have left a dropped byte after the buffer; closed, that byte
  // must be 0x1A again.
  buffer_[BufferSize] = CtrlZ;
  return writeError != 0 ? writeError : closeError;
}

std::uint16_t TextStream::ReadableError() const {
  switch (state_) {
    case State::Reading: return 0;
    case State::Writing: return ioerr::NotOpenForInput;
    case State::Closed: break;
  }
  return ioerr::FileNotOpen;
}

std::uint16_t TextStream::WritableError() const {
  switch (state_) {
    case State::Writing: return 0;
    case State::Reading: return ioerr::NotOpenForOutput;
    case State::Closed: break;
  }
  return ioerr::FileNotOpen;
}

std::uint16_t TextStream::Refill() {
  position_ = fill_ = 0;
  std::uint16_t error = ioerr::InvalidHandle;
  if (handle_ != platform::NoHandle)
    error = platform::Read(handle_, buffer_.data(), BufferSize, fill_);
  if (error != 0)
    fill_ = 0;
  buffer_[static_cast<std::size_t>(fill_)] = CtrlZ;
  return error;
}

std::uint16_t TextStream::WriteOut() {
  const std::int32_t size = position_;
  position_ = 0;
  if (size == 0)
    return 0;
  if (handle_ == platform::NoHandle)
    return ioerr::InvalidHandle;
  const std::int32_t written = platform::Write(handle_, buffer_.data(), size);
  if (written == size || (written >= 0 && platform::ShortWriteAccepted(handle_)))
    return 0;
  return ioerr::DiskFull;
}

namespace {

// Where a view's writes go while its output is not open for writing: such a
// write only has to be noticed, at the next end test, which raises its error.
std::uint8_t Sink = 0;

}  // namespace

TextStream::Transfer::Cursor TextStream::Transfer::Enter(TextStream& in, TextStream& out,
                                                         std::int32_t reads) {
  Cursor at{};
  at.out = out.state_ == State::Writing ? out.buffer_.data() + out.position_ : &Sink;
  if (in.state_ == State::Reading) {
    at.next = in.buffer_.data() + in.position_;
    in.PlaceStop(reads);
  } else {
    // No sentinel then: the buffer's last byte, which data never reaches,
    // is always 0x1A, so that every read goes to the slow path and its error.
    at.next = in.buffer_.data() + BufferSize;
  }
  in.viewed_ = true;
  return at;
}

// Reached in front of a 0x1A byte: the sentinel, a stop or one from the data.
// The streams are up to date from here on, so that a raised error leaves
// nothing for the view to write back.
TextStream::Transfer::Cursor TextStream::Transfer::Resume(TextStream& in, TextStream& out,
                                                          Cursor at, const KeptTable* kept) {
  const void* place = __builtin_return_address(0);
  Leave(in, out, at);
  RaiseIf(out.TakeWrites(), place);
  RaiseIf(in.ReadableError(), place);
  if (in.position_ == in.fill_)
    RaiseIf(in.Refill(), place);
  std::int32_t reads = Room(out);
  if (in.buffer_[static_cast<std::size_t>(in.position_)] == CtrlZ) {
    // At the end: no stop, so that the streams stay as they are now.
    reads = BufferSize + 1;
  } else if (out.writeLimit_ != 0 && out.position_ == out.writeLimit_) {
    if (KeptAhead(in, kept)) {
      RaiseIf(out.WriteOut(), place);
      reads = Room(out);
    } else {
      // Nothing is kept before the next refill, so nothing can overflow.
      reads = BufferSize + 1;
    }
  }
  return Enter(in, out, reads);
}

// Whether a kept byte comes before the end of the buffer or a 0x1A.
bool TextStream::Transfer::KeptAhead(const TextStream& in, const KeptTable* kept) {
  for (auto i = static_cast<std::size_t>(in.position_); in.buffer_[i] != CtrlZ; ++i)
    if (kept == nullptr || (*kept)[in.buffer_[i]] != 0)
      return true;
  return false;
}

void TextStream::Transfer::Leave(TextStream& in, TextStream& out, Cursor at) {
  if (!in.viewed_)
    return;
  in.viewed_ = false;
  if (in.state_ == State::Reading) {
    in.position_ = static_cast<std::int32_t>(at.next - in.buffer_.data());
    in.RemoveStop();
  }
  if (out.state_ == State::Writing)
    out.position_ = static_cast<std::int32_t>(at.out - out.buffer_.data());
  else
    out.sinkUsed_ = at.out != &Sink;
}

// A stop lets reads go on only as far as the output buffer has room for
// their writes, one more than that included: that write lands in the byte
// after the buffer, and its write-out comes at the next end test.
void TextStream::PlaceStop(std::int32_t reads) {
  const std::int32_t stop = position_ + reads;
  if (stop >= fill_)
    return;
  stop_ = stop;
  covered_ = buffer_[static_cast<std::size_t>(stop)];
  buffer_[static_cast<std::size_t>(stop)] = CtrlZ;
}

void TextStream::RemoveStop() {
  if (stop_ < 0)
    return;
  buffer_[static_cast<std::size_t>(stop_)] = covered_;
  stop_ = -1;
}

// The writes a view made since the last end test, as each write would have
// found the stream: a full buffer is written out before the byte after it
// goes in, and a stream that pushes at once writes out after every write.
std::uint16_t TextStream::TakeWrites() {
  if (state_ != State::Writing) {
    const bool written = sinkUsed_;
    sinkUsed_ = false;
    return written ? WritableError() : 0;
  }
  if (position_ > BufferSize) {
    const std::uint8_t after = buffer_[BufferSize];
    buffer_[BufferSize] = CtrlZ;
    position_ = BufferSize;
    if (const std::uint16_t error = WriteOut(); error != 0)
      return error;
    buffer_[0] = after;
    position_ = 1;
  }
  return pushes_ ? WriteOut() : 0;
}

void TextStream::WriteString(std::string_view text) {
  RaiseIf(Put(text), __builtin_return_address(0));
}

void TextStream::WriteLineEnd() { RaiseIf(Put("\r\n"), __builtin_return_address(0)); }

// One write operation: the bytes go through the buffer, which is written out
// whenever it is full, and at the end too on a stream that pushes at once.
std::uint16_t TextStream::Put(std::string_view text) {
  if (const std::uint16_t error = WritableError(); error != 0)
    return error;
  for (const char c : text) {
    if (position_ == BufferSize)
      if (const std::uint16_t error = WriteOut(); error != 0)
        return error;
    buffer_[static_cast<std::size_t>(position_++)] = static_cast<std::uint8_t>(c);
  }
  return pushes_ ? WriteOut() : 0;
}

// Consumes up to and including LF, CR LF or a lone CR; stops without consuming
// at the end of data or in front of 0x1A.
void TextStream::ReadRestOfLine() {
  const void* place = __builtin_return_address(0);
  RaiseIf(ReadableError(), place);
  const auto next = [&](bool consume) -> int {
    if (position_ == fill_) {
      RaiseIf(Refill(), place);
      if (fill_ == 0)
        return -1;
    }
    const std::uint8_t byte = buffer_[static_cast<std::size_t>(position_)];
    if (byte == CtrlZ)
      return -1;
    if (consume)
      ++position_;
    return byte;
  };
  for (;;) {
    const int byte = next(true);
    if (byte < 0 || byte == '\n')
      return;
    if (byte == '\r') {
      if (next(false) == '\n')
        ++position_;
      return;
    }
  }
}

#include "textio.h"

#include <cstring>

#include "ioerrors.h"

TextStream StdIn;
TextStream StdOut;
TextStream StdErr;

namespace {

[[gnu::always_inline]] inline void RaiseIf(std::uint16_t number, const void* place) {
  if (number != 0) [[unlikely]]
    RaiseIoError(number, place);
}

}  // namespace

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
  position_ = fill_ = 0;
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
  position_ = fill_ = window_ = 0;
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

void TextStream::OpenRead() { RaiseIf(Open(State::Reading), RETURN_PLACE()); }

void TextStream::Create() { RaiseIf(Open(State::Writing), RETURN_PLACE()); }

void TextStream::Close() { RaiseIf(CloseStream(), RETURN_PLACE()); }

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
  position_ = fill_ = 0;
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

// Ready to take a byte: a reading stream, refilled if its bytes are used up.
std::uint16_t TextStream::Fetch() {
  if (const std::uint16_t error = ReadableError(); error != 0)
    return error;
  return position_ == fill_ ? Refill() : 0;
}

// Ready to store a byte: a writing stream, a full buffer written out.
std::uint16_t TextStream::MakeRoom() {
  if (const std::uint16_t error = WritableError(); error != 0)
    return error;
  return Full() ? WriteOut() : 0;
}

std::uint16_t TextStream::Refill() {
  position_ = fill_ = 0;
  if (handle_ == platform::NoHandle)
    return ioerr::InvalidHandle;
  const std::uint16_t error = platform::Read(handle_, buffer_.data(), BufferSize, fill_);
  if (error != 0)
    fill_ = 0;
  return error;
}

// One write of everything buffered.
std::uint16_t TextStream::WriteOut() {
  const std::int32_t size = position_;
  position_ = 0;
  if (size == 0)
    return 0;
  if (handle_ == platform::NoHandle)
    return ioerr::InvalidHandle;
  return platform::Write(handle_, Window(), size);
}

// After Fetch: nothing is left, or the next byte is a 0x1A.
bool TextStream::Stopped() const {
  return position_ == fill_ || buffer_[static_cast<std::size_t>(position_)] == CtrlZ;
}

bool TextStream::AtEnd() {
  RaiseIf(Fetch(), RETURN_PLACE());
  return Stopped();
}

std::uint8_t TextStream::ReadByte() {
  RaiseIf(Fetch(), RETURN_PLACE());
  if (position_ == fill_)
    return CtrlZ;
  return buffer_[static_cast<std::size_t>(position_++)];
}

std::span<const std::uint8_t> TextStream::BufferedSpan() const {
  return {buffer_.data() + position_, static_cast<std::size_t>(fill_ - position_)};
}

void TextStream::WriteByte(std::uint8_t byte) {
  const auto c = static_cast<char>(byte);
  RaiseIf(Put({&c, 1}), RETURN_PLACE());
}

// A stream that pushes at once takes one byte a span, as it would byte by byte.
std::span<std::uint8_t> TextStream::FreeRoom() {
  return {Window() + position_, pushes_ ? 1 : static_cast<std::size_t>(BufferSize - position_)};
}

// The bytes stored past a full buffer are where the next one starts: the
// window moves on over them once the full one is written out. Only when the
// area has no room left for another buffer and what may be stored past it
// do they move, back to the area's start.
std::uint16_t TextStream::StoredAhead(std::size_t count) {
  if (const std::uint16_t error = WritableError(); error != 0)
    return error;
  if (pushes_)
    return PushEach(count);
  position_ += static_cast<std::int32_t>(count);
  if (position_ <= BufferSize)
    return 0;
  const std::int32_t past = position_ - BufferSize;
  position_ = BufferSize;
  if (const std::uint16_t error = WriteOut(); error != 0)
    return error;
  window_ += BufferSize;
  if (window_ + 2 * BufferSize > AreaSize) {
    std::memcpy(buffer_.data(), Window(), static_cast<std::size_t>(past));
    window_ = 0;
  }
  position_ = past;
  return 0;
}

// A stream that pushes at once writes each byte by itself.
std::uint16_t TextStream::PushEach(std::size_t count) {
  const std::uint8_t* const stored = Window() + position_;
  for (std::size_t i = 0; i < count; ++i)
    if (const std::uint16_t error = Put({reinterpret_cast<const char*>(stored + i), 1}); error != 0)
      return error;
  return 0;
}

void TextStream::Push() { RaiseIf(WriteOut(), RETURN_PLACE()); }

void TextStream::WriteString(std::string_view text) { RaiseIf(Put(text), RETURN_PLACE()); }

void TextStream::WriteLineEnd() { RaiseIf(Put("\r\n"), RETURN_PLACE()); }

// One write operation: the bytes go through the buffer, which is written out
// whenever it is full, and at the end too on a stream that pushes at once.
std::uint16_t TextStream::Put(std::string_view text) {
  if (const std::uint16_t error = WritableError(); error != 0)
    return error;
  for (const char c : text) {
    if (const std::uint16_t error = MakeRoom(); error != 0)
      return error;
    Window()[position_++] = static_cast<std::uint8_t>(c);
  }
  return pushes_ ? WriteOut() : 0;
}

// Consumes up to and including LF, CR LF or a lone CR; stops without consuming
// at the end of data or in front of 0x1A.
void TextStream::ReadRestOfLine() {
  const void* place = RETURN_PLACE();
  for (;;) {
    RaiseIf(Fetch(), place);
    if (Stopped())
      return;
    const std::uint8_t byte = buffer_[static_cast<std::size_t>(position_++)];
    if (byte == '\n')
      return;
    if (byte == '\r') {
      RaiseIf(Fetch(), place);
      if (position_ < fill_ && buffer_[static_cast<std::size_t>(position_)] == '\n')
        ++position_;
      return;
    }
  }
}

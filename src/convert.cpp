#include "convert.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

TextStream FileIn;
TextStream FileOut;

// The routines stay out of line, each with its own return place: the failure
// report counts them as frames.
[[gnu::noinline]] void DoConvert(const std::string& InputFile, const std::string& OutputFile,
                                 char Flag) {
  const CalledRoutine routine(RETURN_PLACE());
  FileIn.Bind(InputFile);
  FileIn.OpenRead();
  FileOut.Bind(OutputFile);
  FileOut.Create();
  switch (Flag) {
    case 'C': ConvCapitalize(); break;
    case 'R': ConvSymbols(); break;
    case 'U': ConvUpper(); break;
    default: break;
  }
  FileOut.Close();
  FileIn.Close();
}

// Each filter takes the input a span at a time and converts as much of it as
// the output has room for. The filters are flattened: the stream's refill
// and write-out, and the platform's read and write below them, are compiled
// into the filter's own loop, so that no call level stands between the
// system calls and the loop (see TextStream::ReadSpan).
template <typename Convert>
[[gnu::always_inline]] inline void ConvertSpans(Convert convert) {
  for (;;) {
    const auto in = FileIn.ReadSpan();
    if (in.empty())
      return;
    const auto out = FileOut.WriteRoom();
    const std::size_t n = std::min(in.size(), out.size());
    convert(in.data(), out.data(), n);
    FileIn.Consume(n);
    FileOut.Commit(n);
  }
}

[[gnu::noinline, gnu::flatten]] void ConvUpper() {
  const CalledRoutine routine(RETURN_PLACE());
  ConvertSpans(kernel::Chosen.upper);
}

[[gnu::noinline, gnu::flatten]] void ConvCapitalize() {
  const CalledRoutine routine(RETURN_PLACE());
  bool Period = true;
  const auto capitalize = kernel::Chosen.capitalize;
  ConvertSpans([&Period, capitalize](const std::uint8_t* in, std::uint8_t* out, std::size_t n) {
    Period = capitalize(in, out, n, Period);
  });
}

// Copies n kept bytes into a room of at least n, in pieces of 16 bytes,
// which may store past the n but not past the room: the last piece is moved
// back where it would cross the room's end. The C library of 32-bit Windows
// (under Wine) copies such pieces at odd places slowly, which took -R a
// tenth over its floor; a copy that ends in pieces of 8, 4, 2 and 1 took it
// as much on Linux, where those branches went wrong.
void CopyKept(std::uint8_t* to, std::size_t room, const std::uint8_t* from, std::size_t n) {
  if (room < 16) {
    for (std::size_t i = 0; i < n; ++i) to[i] = from[i];
    return;
  }
  std::size_t i = 0;
  for (; i + 16 < n; i += 16) std::memcpy(to + i, from + i, 16);
  const std::size_t last = std::min(i, room - 16);
  std::memcpy(to + last, from + last, 16);
}

// Each span is packed whole into a staging area and then committed to the
// output's room, in two pieces where it fills the buffer: cutting the span
// where the room ends instead would run the loop twice for most spans once
// the output has lost step with the input. Room is asked for only when a
// kept byte is due, so that a full output buffer is written out only when
// another byte goes into it. The staging area has a piece of 16 to spare
// for the copy.
[[gnu::noinline, gnu::flatten]] void ConvSymbols() {
  const CalledRoutine routine(RETURN_PLACE());
  const auto symbols = kernel::Chosen.symbols;
  alignas(64) std::array<std::uint8_t, BufferSize + 16> staged;
  for (;;) {
    const auto in = FileIn.ReadSpan();
    if (in.empty())
      return;
    const std::size_t kept = symbols(in.data(), in.size(), staged.data());
    FileIn.Consume(in.size());
    for (std::size_t done = 0; done < kept;) {
      const auto out = FileOut.WriteRoom();
      const std::size_t n = std::min(kept - done, out.size());
      CopyKept(out.data(), out.size(), staged.data() + done, n);
      FileOut.Commit(n);
      done += n;
    }
  }
}

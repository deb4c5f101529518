#include "convert.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "failure.h"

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
// the output has room for, up to the 0x1A that ends the input, which the
// kernel looks for as it converts. The filters are flattened: the stream's
// refill and write-out, and the platform's read and write below them, are
// compiled into the filter's own loop, so that no call level stands between
// the system calls and the loop (see TextStream::ReadBuffered).
// A 0x1A next is no byte due: a full buffer before it is written out at the
// close.
template <typename Convert>
[[gnu::always_inline]] inline void ConvertSpans(Convert convert) {
  for (;;) {
    const auto in = FileIn.ReadBuffered();
    if (in.empty() || in[0] == CtrlZ)
      return;
    const auto out = FileOut.WriteRoom();
    const std::size_t taken = convert(in.data(), out.data(), std::min(in.size(), out.size()));
    FileIn.Consume(taken);
    FileOut.Commit(taken);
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
    const kernel::CapitalizeResult done = capitalize(in, out, n, Period);
    Period = done.period;
    return done.taken;
  });
}

// Each span is packed whole straight into the output's buffer, ahead of
// its room: cutting it where the room ends would run the loop twice for
// most spans once the output has lost step with the input, and packing it
// elsewhere first would copy every kept byte twice. It stops in front of a
// 0x1A as the case filters do.
// Into a full buffer, a span that begins with a kept byte has a byte due:
// the buffer is written out first and the span packed at its start, so that
// text that keeps every byte stays in one place. Whether the buffer is full
// is asked first: in accented text the first byte is kept or not as a coin
// falls, and a branch on it alone went wrong half the time.
[[gnu::noinline, gnu::flatten]] void ConvSymbols() {
  const CalledRoutine routine(RETURN_PLACE());
  const auto symbols = kernel::Chosen.symbols;
  for (;;) {
    const auto in = FileIn.ReadBuffered();
    if (in.empty() || in[0] == CtrlZ)
      return;
    if (FileOut.Full() && SymbolsWrites(in[0]))
      FileOut.WriteRoom();
    const kernel::SymbolsResult done = symbols(in.data(), in.size(), FileOut.StoreAhead());
    FileIn.Consume(done.taken);
    FileOut.CommitAhead(done.written);
  }
}

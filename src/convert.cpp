#include "convert.h"

#include <algorithm>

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

// Room is asked for only once a kept byte is due, so that a full output
// buffer is written out only when another byte goes into it.
[[gnu::noinline, gnu::flatten]] void ConvSymbols() {
  const CalledRoutine routine(RETURN_PLACE());
  const auto symbols = kernel::Chosen.symbols;
  for (;;) {
    auto in = FileIn.ReadSpan();
    if (in.empty())
      return;
    const std::size_t dropped = kernel::LeadingDropped(in.data(), in.size());
    FileIn.Consume(dropped);
    in = in.subspan(dropped);
    if (in.empty())
      continue;
    const auto out = FileOut.WriteRoom();
    const kernel::Removal removal = symbols(in.data(), in.size(), out.data(), out.size());
    FileIn.Consume(removal.taken);
    FileOut.Commit(removal.kept);
  }
}

#include "convert.h"

#include <array>
#include <cstddef>

TextStream FileIn;
TextStream FileOut;

namespace {

// Upper case as a table: one load per byte instead of a compare and a select.
constexpr std::array<std::uint8_t, 256> UpperBytes = [] {
  std::array<std::uint8_t, 256> bytes{};
  for (unsigned b = 0; b < 256; ++b) bytes[b] = UpCase(static_cast<std::uint8_t>(b));
  return bytes;
}();

// Sentence case without a branch on the text. Each byte's entry gives what
// to write while Period is false and while it is true, and how the byte
// moves Period: a mark sets it, a letter clears it, anything else keeps it.
// Period then depends on the previous byte through two logic operations,
// never through a table look-up or a branch.
struct SentenceStep {
  std::array<std::uint8_t, 2> written;  // by Period
  std::uint8_t sets;                    // 1 for a mark
  std::uint8_t keeps;                   // 1 for a byte that leaves Period as it is
};

constexpr std::array<SentenceStep, 256> MakeSentenceSteps() {
  std::array<SentenceStep, 256> steps{};
  for (unsigned b = 0; b < 256; ++b) {
    const auto Ch = static_cast<std::uint8_t>(b);
    const bool letter = LowCase(Ch) != UpCase(Ch);
    const bool mark = Ch == '!' || Ch == '.' || Ch == '?';
    steps[b] = {{LowCase(Ch), UpCase(Ch)},
                static_cast<std::uint8_t>(mark),
                static_cast<std::uint8_t>(!mark && !letter)};
  }
  return steps;
}

constexpr std::array<SentenceStep, 256> SentenceSteps = MakeSentenceSteps();

}  // namespace

// The routines stay out of line: the failure report counts them as frames.
[[gnu::noinline]] void DoConvert(const std::string& InputFile, const std::string& OutputFile,
                                 char Flag) {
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

[[gnu::noinline]] void ConvUpper() {
  TextStream::Reader In(FileIn);
  TextStream::Writer Out(FileOut);
  while (!In.AtEnd()) {
    const std::uint8_t Ch = In.ReadByte();
    Out.WriteByte(UpperBytes[Ch]);
  }
}

[[gnu::noinline]] void ConvSymbols() {
  TextStream::Reader In(FileIn);
  TextStream::Writer Out(FileOut);
  while (!In.AtEnd()) {
    const std::uint8_t Ch = In.ReadByte();
    Out.WriteByteIf(Ch < 0x7F, Ch);
  }
}

[[gnu::noinline]] void ConvCapitalize() {
  TextStream::Reader In(FileIn);
  TextStream::Writer Out(FileOut);
  // 0 or 1, held in a whole register: logic on a one-byte bool would cost a
  // partial-register merge on every byte.
  unsigned Period = 1;
  while (!In.AtEnd()) {
    const std::uint8_t Ch = In.ReadByte();
    const SentenceStep& Step = SentenceSteps[Ch];
    Out.WriteByte(Step.written[Period]);
    Period = Step.sets | (Period & Step.keeps);
  }
}

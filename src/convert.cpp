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

// Sentence case without a branch on the text, and with one shift per byte
// between one byte's Period and the next. Period is held as a shift count:
// 0 while false, 8 while true. Each byte's step has two 8-bit halves, one for
// each value of Period, so that shifting the step by Period brings the half
// for the current value to the bottom. A half holds the next Period and the
// case bit to flip in the byte. The bits above are left as they fall, since
// the shift count only looks at the low five bits, and the flip is bit 5.
// The table is small so that it stays in the first-level cache across the
// system calls between the blocks.
constexpr std::uint32_t PeriodTrue = 8;
constexpr std::uint32_t CaseBit = 0x20;

constexpr std::uint16_t SentenceHalf(bool flip, bool period) {
  return static_cast<std::uint16_t>((flip ? CaseBit : 0) | (period ? PeriodTrue : 0));
}

constexpr std::array<std::uint16_t, 256> MakeSentenceSteps() {
  std::array<std::uint16_t, 256> steps{};
  for (unsigned b = 0; b < 256; ++b) {
    const auto Ch = static_cast<std::uint8_t>(b);
    const bool upper = LowCase(Ch) != Ch;
    const bool lower = UpCase(Ch) != Ch;
    const bool mark = Ch == '!' || Ch == '.' || Ch == '?';
    const std::uint16_t whileFalse = SentenceHalf(upper, mark);
    const std::uint16_t whileTrue = SentenceHalf(lower, mark || !(upper || lower));
    steps[b] = static_cast<std::uint16_t>(whileFalse | whileTrue << PeriodTrue);
  }
  return steps;
}

constexpr std::array<std::uint16_t, 256> SentenceSteps = MakeSentenceSteps();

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
  TextStream::Transfer Io(FileIn, FileOut, TextStream::Transfer::Writes::EachByte);
  while (!Io.AtEnd()) {
    const std::uint8_t Ch = Io.ReadByte();
    Io.WriteByte(UpperBytes[Ch]);
  }
}

[[gnu::noinline]] void ConvSymbols() {
  TextStream::Transfer Io(FileIn, FileOut, TextStream::Transfer::Writes::SomeBytes);
  while (!Io.AtEnd()) {
    const std::uint8_t Ch = Io.ReadByte();
    Io.WriteByteIf(Ch < 0x7F, Ch);
  }
}

[[gnu::noinline]] void ConvCapitalize() {
  TextStream::Transfer Io(FileIn, FileOut, TextStream::Transfer::Writes::EachByte);
  std::uint32_t Period = PeriodTrue;
  while (!Io.AtEnd()) {
    const std::uint8_t Ch = Io.ReadByte();
    const std::uint32_t Step = std::uint32_t{SentenceSteps[Ch]} >> (Period % 32);
    Io.WriteByte(static_cast<std::uint8_t>(Ch ^ (Step & CaseBit)));
    Period = Step;
  }
}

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

// Whether a byte stays, as a table: one load per byte instead of a compare
// and a flag made into a number.
constexpr TextStream::Transfer::KeptTable KeptBytes = [] {
  TextStream::Transfer::KeptTable kept{};
  for (unsigned b = 0; b < 0x7F; ++b) kept[b] = 1;
  return kept;
}();

// Sentence case without a branch on the text, and with one shift per byte
// between one byte's Period and the next. Period is held as a shift count:
// 0 while false, 16 while true. Each byte's step has two 16-bit halves, one
// for each value of Period, so that shifting the step by Period brings the
// half for the current value to the bottom: its high byte is what to write,
// its low byte the next Period. The bits above are left as they fall, since
// a shift count only looks at its low five bits.
constexpr std::uint32_t PeriodTrue = 16;

constexpr std::uint32_t SentenceHalf(std::uint8_t written, bool period) {
  return std::uint32_t{written} << 8 | (period ? PeriodTrue : 0);
}

constexpr std::array<std::uint32_t, 256> MakeSentenceSteps() {
  std::array<std::uint32_t, 256> steps{};
  for (unsigned b = 0; b < 256; ++b) {
    const auto Ch = static_cast<std::uint8_t>(b);
    const bool letter = LowCase(Ch) != UpCase(Ch);
    const bool mark = Ch == '!' || Ch == '.' || Ch == '?';
    const std::uint32_t whileFalse = SentenceHalf(LowCase(Ch), mark);
    const std::uint32_t whileTrue = SentenceHalf(UpCase(Ch), mark || !letter);
    steps[b] = whileFalse | whileTrue << PeriodTrue;
  }
  return steps;
}

constexpr std::array<std::uint32_t, 256> SentenceSteps = MakeSentenceSteps();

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
  TextStream::Transfer Io(FileIn, FileOut);
  while (!Io.AtEnd()) {
    const std::uint8_t Ch = Io.ReadByte();
    Io.WriteByte(UpperBytes[Ch]);
  }
}

[[gnu::noinline]] void ConvSymbols() {
  TextStream::Transfer Io(FileIn, FileOut, &KeptBytes);
  while (!Io.AtEnd()) {
    const std::uint8_t Ch = Io.ReadByte();
    Io.WriteByteIf(KeptBytes[Ch], Ch);
  }
}

// Where the loader can pick a routine by processor, sentence case also comes
// in a build for BMI2, whose shift takes its count from any register and
// writes any other: Period then needs no copying in and out of the count
// register on every byte.
#if defined(__x86_64__) && defined(__ELF__) && defined(__GNUC__) && !defined(__clang__)
#define SHIFT_CLONES gnu::target_clones("default", "bmi2"),
#else
#define SHIFT_CLONES
#endif

[[SHIFT_CLONES gnu::noinline]] void ConvCapitalize() {
  TextStream::Transfer Io(FileIn, FileOut);
  std::uint32_t Period = PeriodTrue;
  while (!Io.AtEnd()) {
    const std::uint8_t Ch = Io.ReadByte();
    const std::uint32_t Step = SentenceSteps[Ch] >> (Period % 32);
    Io.WriteByte(static_cast<std::uint8_t>(Step >> 8));
    Period = Step;
  }
}

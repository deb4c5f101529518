#include "convert.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "byte_model.h"
#include "call_model.h"
#include "fake_platform.h"
#include "io_error.h"
#include "kernel_forms.h"

// Names the form in the test's messages.
namespace kernel {
void PrintTo(const Form& form, std::ostream* os) { *os << form.name; }
}  // namespace kernel

namespace {

struct Case {
  char flag;
  std::string input;
  std::string expected;
};

// Reads cut to these sizes: whole buffers, single bytes (every byte a
// refill) and sizes that leave refills at odd places.
const std::vector<std::vector<std::int32_t>> ChunkPatterns = {{}, {1}, {3, 7, 256, 100}};

std::string Convert(const std::string& input, char flag, const std::vector<std::int32_t>& chunks) {
  fake::State& state = fake::Reset();
  state.files["in.txt"] = fake::ToBytes(input);
  state.readChunks = chunks;
  DoConvert("in.txt", "out.txt", flag);
  const fake::Bytes& out = state.files["out.txt"];
  return std::string(out.begin(), out.end());
}

std::string Bytes(unsigned first, unsigned last) {
  std::string text;
  for (unsigned b = first; b <= last; ++b) text += static_cast<char>(b);
  return text;
}

std::string Printable(const std::string& text) {
  std::string shown;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F) {
      shown += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "<%02X>", b);
      shown += hex;
    }
  }
  return shown;
}

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.flag << " '" << Printable(c.input.substr(0, 40)) << "'";
}

class ConvertTest : public testing::TestWithParam<Case> {};

TEST_P(ConvertTest, GivesExpectedBytesWhateverTheReadSizes) {
  const Case& c = GetParam();
  for (const auto& chunks : ChunkPatterns)
    EXPECT_EQ(Printable(Convert(c.input, c.flag, chunks)), Printable(c.expected))
        << "mode " << c.flag << ", input '" << Printable(c.input) << "', chunk pattern of "
        << chunks.size();
}

const std::string Long = std::string(300, 'x') + ". y" + std::string(300, 'Z');

INSTANTIATE_TEST_SUITE_P(Upper, ConvertTest,
                         testing::Values(Case{'U', "", ""},
                                         Case{'U', "Hello, World! 123", "HELLO, WORLD! 123"},
                                         Case{'U',
                                              "ab\x1A"
                                              "cd",
                                              "AB"},
                                         Case{'U',
                                              "\x1A"
                                              "abc",
                                              ""},
                                         Case{'U', "`az{@AZ[", "`AZ{@AZ["},
                                         Case{'U', std::string("a\r\nb\nc\rd\t\0e", 11),
                                              std::string("A\r\nB\nC\rD\t\0E", 11)},
                                         Case{'U', Bytes(0x80, 0xFF), Bytes(0x80, 0xFF)},
                                         Case{'U',
                                              std::string(600, 'q') + "\x1A"
                                                                      "q",
                                              std::string(600, 'Q')}));

INSTANTIATE_TEST_SUITE_P(Symbols, ConvertTest,
                         testing::Values(Case{'R', "", ""}, Case{'R', "caf\xE9\r\n", "caf\r\n"},
                                         Case{'R', "\x7F~", "~"}, Case{'R', "x\x1A\x80y", "x"},
                                         Case{'R', Bytes(0x00, 0x19) + Bytes(0x1B, 0xFF),
                                              Bytes(0x00, 0x19) + Bytes(0x1B, 0x7E)}));

INSTANTIATE_TEST_SUITE_P(
    Capitalize, ConvertTest,
    testing::Values(Case{'C', "", ""},
                    Case{'C', "hello world. this is it", "Hello world. This is it"},
                    Case{'C', "HELLO. WORLD", "Hello. World"}, Case{'C', "NASA said", "Nasa said"},
                    Case{'C', "e.g. this", "E.G. This"}, Case{'C', "3.14 is pi", "3.14 Is pi"},
                    Case{'C', "first line\r\nsecond line", "First line\r\nsecond line"},
                    Case{'C', "so i went", "So i went"},
                    Case{'C', "wow! what? yes; no: maybe", "Wow! What? Yes; no: maybe"},
                    Case{'C', "end.\r\n\r\n  \"quoted\" start", "End.\r\n\r\n  \"Quoted\" start"},
                    Case{'C', "ok. \xE9t\xE9 ici", "Ok. \xE9T\xE9 ici"},
                    Case{'C',
                         "a\x1A"
                         "b",
                         "A"},
                    Case{'C', std::string("x.\0y", 4), std::string("X.\0Y", 4)},
                    // the sentence state carries over buffer refills
                    Case{'C', Long, "X" + std::string(299, 'x') + ". Y" + std::string(300, 'z')}));

struct OrderCase {
  std::string name;
  std::string input;
  std::vector<std::int32_t> chunks;
};

void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class CallOrderTest : public testing::TestWithParam<OrderCase> {};

// The filters hand bytes over in blocks, but the platform must see the reads
// and writes that single-byte operations would make, in the same order.
TEST_P(CallOrderTest, PlatformSeesTheCallsOfSingleByteOperations) {
  const OrderCase& c = GetParam();
  for (const char flag : {'U', 'R', 'C'}) {
    fake::State& state = fake::Reset();
    state.files["in.txt"] = fake::ToBytes(c.input);
    state.readChunks = c.chunks;
    DoConvert("in.txt", "out.txt", flag);
    EXPECT_EQ(state.calls, model::FilterCalls(c.input, c.chunks, flag, "in.txt", "out.txt"))
        << "mode " << flag;
  }
}

// Every fourth byte is one that -R drops.
std::string Mixed(std::size_t size) {
  std::string text;
  for (std::size_t i = 0; i < size; ++i)
    text += i % 4 == 3 ? '\xE9' : static_cast<char>('a' + i % 26);
  return text;
}

// Words of 6 two-byte letters, as Cyrillic comes in UTF-8, between single
// spaces: runs of 12 bytes that -R drops.
std::string Cyrillic(std::size_t size) {
  std::string text;
  for (std::size_t i = 0; i < size; ++i)
    text += i % 13 == 12 ? ' ' : static_cast<char>(i % 2 == 0 ? 0xD0 : 0xB0 + i % 16);
  return text;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, CallOrderTest,
    testing::Values(OrderCase{"Empty", "", {}}, OrderCase{"OneBlock", Mixed(256), {}},
                    OrderCase{"WholeBlocks", Mixed(1024), {}},
                    OrderCase{"LongRun", Mixed(3000), {}},
                    OrderCase{"OddReads", Mixed(3000), {3, 7, 256, 100}},
                    OrderCase{"ShortReads", Mixed(1500), {255}},
                    OrderCase{"ByteReads", Mixed(600), {1}},
                    OrderCase{"FullBufferThenOnlyDropped", std::string(256, 'a') + "\xFF\xFE", {}},
                    OrderCase{"FullBufferThenDroppedThenKept",
                              std::string(256, 'a') + std::string(300, '\xFF') + "b",
                              {}},
                    OrderCase{"CtrlZAtABlockEdge", Mixed(512) + "\x1A" + Mixed(100), {}},
                    OrderCase{"CtrlZInAShortRead", Mixed(700) + "\x1A" + Mixed(100), {200}},
                    OrderCase{"LongDroppedRuns", Cyrillic(3000), {}},
                    OrderCase{"LongDroppedRunsInOddReads", Cyrillic(3000), {3, 7, 256, 100}},
                    OrderCase{"KeptSpansAmongDroppedOnes",
                              std::string(300, 'a') + std::string(512, '\xC3') +
                                  std::string(256, 'b') + Cyrillic(600),
                              {}},
                    OrderCase{"CtrlZAmongDroppedRuns", Cyrillic(400) + "\x1A" + Mixed(100), {}}),
    [](const auto& param) { return param.param.name; });

TEST(ConvertDriver, OtherModeLettersLeaveTheOutputEmpty) { EXPECT_EQ(Convert("abc", 'X', {}), ""); }

TEST(ConvertDriver, ClosesBothFilesOutputFirst) {
  Convert("abc", 'U', {});
  EXPECT_EQ(FileIn.state(), TextStream::State::Closed);
  EXPECT_EQ(FileOut.state(), TextStream::State::Closed);
  EXPECT_EQ(fake::Current().closed, (std::vector<std::string>{"out.txt", "in.txt"}));
}

TEST(ConvertDriver, MissingInputFailsBeforeTheOutputIsTouched) {
  fake::State& state = fake::Reset();
  state.files["out.txt"] = fake::ToBytes("keep");
  EXPECT_EQ(ErrorOf([] { DoConvert("missing.txt", "out.txt", 'U'); }), 2);
  EXPECT_EQ(state.files["out.txt"], fake::ToBytes("keep"));
}

TEST(ConvertDriver, FailedWriteLosesOnlyTheBufferedBytes) {
  const std::string input = Mixed(600);
  for (const char flag : {'U', 'R', 'C'}) {
    // The first block goes through whole, the second only as far as it fits.
    fake::State& state = fake::Reset();
    state.files["in.txt"] = fake::ToBytes(input);
    state.capacity["out.txt"] = 300;
    EXPECT_EQ(ErrorOf([flag] { DoConvert("in.txt", "out.txt", flag); }), 101) << flag;
    EXPECT_EQ(state.files["out.txt"], fake::ToBytes(model::Converted(input, flag).substr(0, 300)))
        << flag;
  }
}

// A full buffer in front of the 0x1A waits for the close, in every mode: no
// byte is due before it, so its failed write-out is the close's to report.
TEST(ConvertDriver, FullBufferBeforeACtrlZIsWrittenOutAtTheClose) {
  std::map<char, std::uintptr_t> failedAt;
  for (const char flag : {'U', 'R', 'C'}) {
    fake::State& state = fake::Reset();
    state.files["in.txt"] = fake::ToBytes(std::string(256, 'a') + "\x1A" + "b");
    state.capacity["out.txt"] = 100;
    try {
      DoConvert("in.txt", "out.txt", flag);
      ADD_FAILURE() << flag << ": no error";
    } catch (const IoError& error) {
      EXPECT_EQ(error.number, 101) << flag;
      failedAt[flag] = error.frames[0];
    }
  }
  EXPECT_EQ(failedAt['R'], failedAt['U']);
  EXPECT_EQ(failedAt['C'], failedAt['U']);
}

TEST(ConvertDriver, ReadFailurePartWayKeepsTheWholeBlocksWritten) {
  fake::State& state = fake::Reset();
  state.files["in.txt"] = fake::Bytes(1000, 'a');
  state.readErrors["in.txt"] = 162;
  state.readErrorAfter = 600;
  state.readChunks = {100};
  EXPECT_EQ(ErrorOf([] { DoConvert("in.txt", "out.txt", 'U'); }), 162);
  EXPECT_EQ(state.files["out.txt"], fake::Bytes(512, 'A'));
}

TEST(CaseSteps, TouchOnlyAsciiLetters) {
  for (unsigned b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    const bool upper = b >= 'A' && b <= 'Z';
    const bool lower = b >= 'a' && b <= 'z';
    EXPECT_EQ(LowCase(byte), upper ? b + 0x20 : b) << b;
    EXPECT_EQ(UpCase(byte), lower ? b - 0x20 : b) << b;
  }
}

// The kernels, each form on its own, against the byte model.

constexpr std::uint8_t Guard = 0xA5;

// How far past a 16-byte boundary the input and the output start, so that the
// vector forms meet every misalignment.
struct Skew {
  std::size_t in = 0;
  std::size_t out = 0;
};

std::vector<std::uint8_t> Placed(const std::string& text, std::size_t skew) {
  std::vector<std::uint8_t> buffer(skew + text.size());
  std::copy(text.begin(), text.end(), buffer.begin() + static_cast<std::ptrdiff_t>(skew));
  return buffer;
}

// Nothing was stored outside the count bytes at from.
bool StoredOnly(const std::vector<std::uint8_t>& out, std::size_t from, std::size_t count) {
  for (std::size_t i = 0; i < out.size(); ++i)
    if ((i < from || i >= from + count) && out[i] != Guard)
      return false;
  return true;
}

std::string Text(const std::vector<std::uint8_t>& out, std::size_t from, std::size_t count) {
  const auto start = out.begin() + static_cast<std::ptrdiff_t>(from);
  return Printable(std::string(start, start + static_cast<std::ptrdiff_t>(count)));
}

// Upper and sentence case take the bytes up to the first 0x1A and write
// exactly those, and sentence case leaves Period as the model does.
void ExpectCaseLikeTheModel(const KernelForm& k, char mode, const std::string& input, bool period,
                            Skew skew, const std::string& where) {
  const std::size_t expectedTaken = std::min(input.find('\x1A'), input.size());
  bool expectedPeriod = period;
  const std::string expected = model::Apply(input.substr(0, expectedTaken), mode, expectedPeriod);
  const std::vector<std::uint8_t> in = Placed(input, skew.in);
  std::vector<std::uint8_t> out(skew.out + input.size() + 64, Guard);
  std::size_t taken = 0;
  if (mode == 'U') {
    taken = k.upper(in.data() + skew.in, out.data() + skew.out, input.size());
  } else {
    const kernel::CapitalizeResult done =
        k.capitalize(in.data() + skew.in, out.data() + skew.out, input.size(), period);
    taken = done.taken;
    period = done.period;
  }
  const std::string context = std::string(k.name) + " " + mode + " " + where;
  ASSERT_EQ(taken, expectedTaken) << context;
  ASSERT_EQ(Text(out, skew.out, taken), Printable(expected)) << context;
  ASSERT_TRUE(StoredOnly(out, skew.out, taken)) << context;
  ASSERT_EQ(period, expectedPeriod) << context;
}

// Removal takes the bytes up to the first 0x1A, packs the kept ones at the
// start of out, and stores nothing past as many bytes as it was given.
void ExpectSymbolsLikeTheModel(const KernelForm& k, const std::string& input, Skew skew,
                               const std::string& where) {
  bool unused = true;
  const std::size_t taken = std::min(input.find('\x1A'), input.size());
  const std::string kept = model::Apply(input.substr(0, taken), 'R', unused);
  const std::vector<std::uint8_t> in = Placed(input, skew.in);
  std::vector<std::uint8_t> out(skew.out + input.size() + 64, Guard);
  const kernel::SymbolsResult symbols =
      k.symbols(in.data() + skew.in, input.size(), out.data() + skew.out);
  const std::string context = std::string(k.name) + " " + where;
  ASSERT_EQ(symbols.taken, taken) << context;
  ASSERT_EQ(Text(out, skew.out, symbols.written), Printable(kept)) << context;
  ASSERT_TRUE(StoredOnly(out, skew.out, input.size())) << context;
}

void ExpectLikeTheModel(const KernelForm& k, const std::string& input, Skew skew,
                        const std::string& where) {
  for (const bool period : {true, false}) {
    ExpectCaseLikeTheModel(k, 'U', input, period, skew, where);
    ExpectCaseLikeTheModel(k, 'C', input, period, skew, where);
  }
  ExpectSymbolsLikeTheModel(k, input, skew, where);
}

class KernelTest : public testing::TestWithParam<KernelForm> {};

// All 256 byte values in order and shuffled, at every alignment to a
// vector and every length up to a little more than a buffer.
TEST_P(KernelTest, EveryByteAtEveryAlignmentAndLength) {
  std::string bytes = Bytes(0, 255) + Bytes(0, 255);
  std::string shuffled = bytes;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
  bytes += shuffled;
  for (std::size_t offset = 0; offset < 16; ++offset) {
    const Skew skew{offset, offset * 5 % 16};
    for (std::size_t length = 0; length <= 300; ++length)
      ExpectLikeTheModel(GetParam(), bytes.substr(offset * 37, length), skew,
                         "skew " + std::to_string(skew.in) + "/" + std::to_string(skew.out) +
                             ", text at " + std::to_string(offset * 37) + ", length " +
                             std::to_string(length));
  }
}

// Where the vector forms split the text: the state of a sentence must cross
// every step of 16, 32 or 64 bytes, whatever lies between the mark and the
// letter.
TEST_P(KernelTest, SentenceStateCrossesEveryStep) {
  const std::vector<std::string> inputs = {
      std::string(31, 'x') + ".y" + std::string(32, 'Z'),
      std::string(63, 'x') + ".y" + std::string(64, 'Z'),
      std::string(64, 'x') + "." + std::string(64, 'Z'),
      "." + std::string(200, ' ') + "ab",
      "!" + std::string(127, '\xE1') + "q?",
      std::string(130, 'A') + "?" + std::string(63, '1') + "b.",
      std::string(250, '.') + "aBc",
      std::string(17, '\x7F') + std::string(15, '~') + std::string(40, '\x80') + "k",
  };
  for (const std::string& input : inputs)
    ExpectLikeTheModel(GetParam(), input, Skew{}, Printable(input));
}

// 16 bytes kept or dropped as each bit of a mask says, with every mask: the
// vector forms pack each half by its 8 bits. The complement follows, so that
// the second step starts wherever the first left off, then a short tail.
TEST_P(KernelTest, RemovalPacksEveryPatternOfKeptBytes) {
  const auto pattern = [](unsigned mask) {
    std::string bytes;
    for (unsigned i = 0; i < 16; ++i)
      bytes += (mask >> i & 1) != 0 ? static_cast<char>('A' + i) : static_cast<char>(0x7F + i * 8);
    return bytes;
  };
  for (unsigned mask = 0; mask <= 0xFFFF; ++mask)
    ExpectSymbolsLikeTheModel(GetParam(), pattern(mask) + pattern(~mask) + "xy\xF0", Skew{},
                              "mask " + std::to_string(mask));
}

// 0x7F, the least byte dropped, as the only one dropped, wherever it falls:
// the forms that decide a span from its greatest byte must not count it kept.
TEST_P(KernelTest, RemovalDropsALone0x7F) {
  constexpr std::size_t Length = 100;
  for (std::size_t at = 0; at < Length; ++at) {
    std::string input(Length, 'k');
    input[at] = '\x7F';
    ExpectSymbolsLikeTheModel(GetParam(), input, Skew{}, "0x7F at " + std::to_string(at));
  }
}

// Each kernel looks for the 0x1A as it converts: wherever the first one
// falls in a step or its tail, nothing from it on is taken, whether the
// bytes before it keep all, none or some, and whatever follows it; sentence
// case leaves Period as the last byte before it does.
TEST_P(KernelTest, EachStopsAtTheFirst0x1A) {
  // Past two blocks of 64, so that one converted whole comes before the
  // one that holds the 0x1A.
  constexpr std::size_t Length = 160;
  const auto repeated = [](const std::string& piece) {
    std::string text;
    while (text.size() < Length) text += piece;
    return text.substr(0, Length);
  };
  const std::string befores[] = {std::string(Length, 'k'), std::string(Length, '\xC3'),
                                 repeated("ab\xC3\xA9 c\x7F"), repeated("one. Two! x?")};
  for (const std::string& before : befores)
    for (std::size_t at = 0; at < Length; ++at) {
      std::string input = before;
      input[at] = '\x1A';
      input.replace(std::min(at + 5, Length - 1), 1, "\x1A");
      for (const std::size_t skew : {std::size_t{0}, std::size_t{7}})
        ExpectLikeTheModel(
            GetParam(), input, Skew{skew, 3},
            "0x1A at " + std::to_string(at) + " in " + Printable(before.substr(0, 8)));
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, KernelTest, testing::ValuesIn(KernelForms()),
                         [](const auto& param) { return param.param.name; });

// The forms the rows expect, by their names in the table of forms, which
// off x86 holds the scalar form alone.
constexpr const char* Scalar = "Scalar";
#if TEXTCONV_X86
constexpr const char* WithSse2 = "Sse2";
constexpr const char* WithSsse3 = "Ssse3";
constexpr const char* WithAvx2 = "Avx2";
constexpr const char* WithAvx512 = "Avx512";
#else
constexpr const char* WithSse2 = Scalar;
constexpr const char* WithSsse3 = Scalar;
constexpr const char* WithAvx2 = Scalar;
constexpr const char* WithAvx512 = Scalar;
#endif

// The SSE2 forms only where the processor reports SSE2, the SSSE3 one where
// it reports SSSE3 too, the AVX2 ones only where it reports AVX2 and SSSE3
// and the system saves its registers too, and the AVX-512 one only where it
// reports all of that, POPCNT, AVX-512 F, BW, VL and VBMI2, and the system
// saves the AVX-512 registers too, on 32-bit x86 as on x86-64. The
// registers are those of real processors (leaf 1's ECX and EDX, leaf 7's
// EBX, XCR0 as their systems set it, leaf 7's ECX), written out as numbers
// so that a slip in a bit's place in the code cannot hide in the table.
TEST(KernelChoiceTest, EachFormOnlyWhereTheProcessorHasItsInstructions) {
  struct Report {
    const char* what;
    kernel::Processor reports;
    const char* form;
  };
  const Report reports[] = {
      {"no CPUID", {}, Scalar},
      {"Pentium III", {0x00000000, 0x0387FBFF, 0, 0, 0}, Scalar},
      {"Pentium 4", {0x0000441D, 0xBFEBFBFF, 0, 0, 0}, WithSse2},
      {"Core 2 Duo E6600", {0x0000E3BD, 0xBFEBFBFF, 0, 0, 0}, WithSsse3},
      // AVX without AVX2; Piledriver and Jaguar report BMI1 in bit 3 of
      // leaf 7, next to where AVX2 would be.
      {"Core i7-2600K, Sandy Bridge", {0x1FBAE3FF, 0xBFEBFBFF, 0x00000000, 0x7, 0}, WithSsse3},
      {"Core i7-3770, Ivy Bridge", {0x7FBAE3FF, 0xBFEBFBFF, 0x00000281, 0x7, 0}, WithSsse3},
      {"FX-8350, Piledriver", {0x3E98320B, 0x178BFBFF, 0x00000008, 0x7, 0}, WithSsse3},
      {"Athlon 5350, Jaguar", {0x3ED8220B, 0x178BFBFF, 0x00000008, 0x7, 0}, WithSsse3},
      {"Core i7-4770, Haswell", {0x7FFAFBFF, 0xBFEBFBFF, 0x000027AB, 0x7, 0}, WithAvx2},
      {"Core i7-6700K, Skylake, with MPX state",
       {0x7FFAFBFF, 0xBFEBFBFF, 0x029C6FBF, 0x1F, 0},
       WithAvx2},
      {"Ryzen 7 3700X, Zen 2", {0x7ED8320B, 0x178BFBFF, 0x219C91A9, 0x7, 0x00400004}, WithAvx2},
      // AVX-512 F, BW and VL without VBMI2.
      {"Core i9-7900X, Skylake-X",
       {0x7FFEFBFF, 0xBFEBFBFF, 0xD39FFFFB, 0xE7, 0x00000018},
       WithAvx2},
      {"Core i7-1065G7, Ice Lake",
       {0x7FFAFBBF, 0xBFEBFBFF, 0xF2BF27EF, 0xE7, 0x40405F4E},
       WithAvx512},
      {"Ryzen 9 7950X, Zen 4, with PKRU state",
       {0x7EF8320B, 0x178BFBFF, 0xF1BF97A9, 0x2E7, 0x00405FCE},
       WithAvx512},
      // XCR0 cannot be read where the system left XSAVE off (OSXSAVE, bit
      // 27, clear; XSAVE, bit 26, still set): whatever stands in its place
      // must not count.
      {"Haswell, XSAVE off in the system", {0x77FAFBFF, 0xBFEBFBFF, 0x000027AB, 0x7, 0}, WithSsse3},
      {"Ice Lake, XSAVE off in the system",
       {0x77FAFBBF, 0xBFEBFBFF, 0xF2BF27EF, 0xE7, 0x40405F4E},
       WithSsse3},
      {"Haswell, the system saving only the SSE state",
       {0x7FFAFBFF, 0xBFEBFBFF, 0x000027AB, 0x3, 0},
       WithSsse3},
      {"Haswell, XCR0 with the AVX state but not the SSE one, as no system sets it",
       {0x7FFAFBFF, 0xBFEBFBFF, 0x000027AB, 0x5, 0},
       WithSsse3},
      {"Ice Lake, the system saving only the AVX state",
       {0x7FFAFBBF, 0xBFEBFBFF, 0xF2BF27EF, 0x7, 0x40405F4E},
       WithAvx2},
      {"Ice Lake, the mask registers not saved",
       {0x7FFAFBBF, 0xBFEBFBFF, 0xF2BF27EF, 0xC7, 0x40405F4E},
       WithAvx2},
      {"Ice Lake, the upper halves of the first 16 not saved",
       {0x7FFAFBBF, 0xBFEBFBFF, 0xF2BF27EF, 0xA7, 0x40405F4E},
       WithAvx2},
      {"Ice Lake, the last 16 registers not saved",
       {0x7FFAFBBF, 0xBFEBFBFF, 0xF2BF27EF, 0x67, 0x40405F4E},
       WithAvx2},
      {"everything but SSE2", {0xFFFFFFFF, 0xFBFFFFFF, 0xFFFFFFFF, ~0ULL, 0xFFFFFFFF}, Scalar},
      {"everything but SSSE3", {0xFFFFFDFF, 0xFFFFFFFF, 0xFFFFFFFF, ~0ULL, 0xFFFFFFFF}, WithSse2},
      {"everything but AVX", {0xEFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, ~0ULL, 0xFFFFFFFF}, WithSsse3},
      {"everything but AVX2", {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFDF, ~0ULL, 0xFFFFFFFF}, WithSsse3},
      {"everything but POPCNT", {0xFF7FFFFF, 0xFFFFFFFF, 0xFFFFFFFF, ~0ULL, 0xFFFFFFFF}, WithAvx2},
      {"everything but AVX-512 F",
       {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFEFFFF, ~0ULL, 0xFFFFFFFF},
       WithAvx2},
      {"everything but AVX-512 BW",
       {0xFFFFFFFF, 0xFFFFFFFF, 0xBFFFFFFF, ~0ULL, 0xFFFFFFFF},
       WithAvx2},
      {"everything but AVX-512 VL",
       {0xFFFFFFFF, 0xFFFFFFFF, 0x7FFFFFFF, ~0ULL, 0xFFFFFFFF},
       WithAvx2},
      {"everything but VBMI2", {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, ~0ULL, 0xFFFFFFBF}, WithAvx2},
      {"everything", {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, ~0ULL, 0xFFFFFFFF}, WithAvx512},
  };
  for (const Report& report : reports)
    EXPECT_STREQ(kernel::Choose(report.reports).name, report.form) << report.what;
}

// A form that ran no kernel of its own would have the kernel tests run one
// kernel twice under two names, and leave its own untested.
TEST(FormTableTest, EachFormRunsAKernelNoLaterFormRuns) {
  const auto forms = kernel::Forms;
  for (std::size_t i = 0; i + 1 < forms.size(); ++i) {
    const kernel::Form& form = forms[i];
    bool upper = true;
    bool symbols = true;
    bool capitalize = true;
    for (const kernel::Form& later : forms.subspan(i + 1)) {
      upper = upper && form.upper != later.upper;
      symbols = symbols && form.symbols != later.symbols;
      capitalize = capitalize && form.capitalize != later.capitalize;
    }
    EXPECT_TRUE(upper || symbols || capitalize) << form.name;
  }
}

// So that the kernel tests, which run every form this processor runs, run
// the slower ones too, and the chooser never passes over a form for a
// slower one it could not run either.
TEST(FormTableTest, AProcessorThatRunsAFormRunsEveryLaterOne) {
  const auto forms = kernel::Forms;
  for (std::size_t i = 0; i < forms.size(); ++i)
    for (const kernel::Form& later : forms.subspan(i + 1))
      EXPECT_TRUE(kernel::Runs(later, forms[i].needs)) << forms[i].name << " and " << later.name;
}

#if TEXTCONV_X86
// What the program runs, against the processor's answer asked another way.
TEST(KernelChoiceTest, ChosenAsTheProcessorReports) {
  __builtin_cpu_init();
  const bool avx512 = __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("avx512bw") &&
                      __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("popcnt");
  const char* expected = avx512 && __builtin_cpu_supports("avx2") ? WithAvx512
                         : __builtin_cpu_supports("avx2")         ? WithAvx2
                         : __builtin_cpu_supports("ssse3")        ? WithSsse3
                         : __builtin_cpu_supports("sse2")         ? WithSse2
                                                                  : Scalar;
  EXPECT_STREQ(kernel::Chosen.name, expected);
}
#endif

}  // namespace

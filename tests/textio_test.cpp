/*
 * Drives TextStream through reading, writing, reopening and misuse, against an in-memory platform
 * that logs reads, writes and closes. Tests put content, limits or errors into fake::Current(),
 * open a stream, run operations and then compare the logged calls, the file contents or the error
 * number that ErrorOf reports, with 0 for no error. That fake state is shared by the whole
 * program, so the fixture resets it before each test, and failures have to be planted before the
 * operation that meets them. Many expected sizes rest on a stream buffer of 256 bytes.
 * Value-parameterized suites run one body over tables of line ends, block sizes, misuse and short
 * writes.
 */
#include "textio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "convert.h"
#include "fake_platform.h"
#include "io_error.h"

namespace {

// Keeps the order of the calls, so a comparison checks where the output was cut as well as how
// much went out. Writes that failed or fell short are listed too, with the size that was asked
// for.
std::vector<std::int32_t> WriteSizes(const std::string& file) {
  std::vector<std::int32_t> sizes;
  for (const fake::Call& call : fake::Current().calls)
    if (call.write && call.file == file)
      sizes.push_back(call.size);
  return sizes;
}

class StreamTest : public testing::Test {
 protected:
  void SetUp() override { fake::Reset(); }

  // Replaces whatever "in" held before, but leaves planted read, open and close errors in place.
  // The chunks limit what single reads deliver: {3} on "ab\r\ncd" ends the first read after the
  // CR, so the LF has to come from a refill.
  TextStream& Reader(const std::string& content, std::vector<std::int32_t> chunks = {}) {
    fake::Current().files["in"] = fake::ToBytes(content);
    fake::Current().readChunks = std::move(chunks);
    stream.Bind("in");
    stream.OpenRead();
    return stream;
  }

  TextStream& Writer() {
    stream.Bind("out");
    stream.Create();
    return stream;
  }

  // Asks AtEnd before each byte, so it stops at an unread 0x1A just as at the end of the data.
  // Bytes behind a 0x1A therefore never show up in the result.
  std::string Rest() {
    std::string rest;
    while (!stream.AtEnd()) rest += static_cast<char>(stream.ReadByte());
    return rest;
  }

  // GoogleTest builds a new fixture object for each test, so this starts out unbound and closed
  // every time.
  TextStream stream;
};

TEST_F(StreamTest, CtrlZFirstMeansAtEndBeforeAnyRead) {
  // The literal is split because a hex escape takes in all hex digits that follow it, and a, b and
  // c are hex digits.
  Reader(
      "\x1A"
      "abc");
  EXPECT_TRUE(stream.AtEnd());
  EXPECT_TRUE(stream.AtEnd()) << "the 0x1A byte is not consumed";
}

TEST_F(StreamTest, CtrlZAfterARefillEndsTheInputForGood) {
  // With 256 bytes in the first fill, the 0x1A comes at index 44 of the second one.
  Reader(std::string(300, 'a') +
         "\x1A"
         "bcd");
  EXPECT_EQ(Rest(), std::string(300, 'a'));
  EXPECT_TRUE(stream.AtEnd());
}

TEST_F(StreamTest, ReadPastTheEndGivesCtrlZ) {
  Reader("a");
  EXPECT_EQ(stream.ReadByte(), 'a');
  EXPECT_TRUE(stream.AtEnd());
  // Reading on at the end is no error: the caller gets the value 0x1A, although the data holds no
  // such byte.
  EXPECT_EQ(stream.ReadByte(), CtrlZ);
}

TEST_F(StreamTest, BytesComeThroughUntranslated) {
  const std::string all = [] {
    std::string bytes;
    // 0x1A is left out because Rest would stop there. The other 255 values include NUL, CR and LF,
    // so a translation of line ends would show.
    for (int b = 0; b < 256; ++b)
      if (b != CtrlZ)
        bytes += static_cast<char>(b);
    return bytes;
  }();
  Reader(all, {5});
  EXPECT_EQ(Rest(), all);
}

struct LineCase {
  std::string name;
  std::string input;
  std::vector<std::int32_t> chunks;
  std::string rest;  // what is left after the line was read
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in failure
// messages; without it the struct would appear as raw bytes.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class ReadRestOfLineTest : public StreamTest, public testing::WithParamInterface<LineCase> {};

TEST_P(ReadRestOfLineTest, ConsumesOneLineEnd) {
  Reader(GetParam().input, GetParam().chunks);
  stream.ReadRestOfLine();
  EXPECT_EQ(Rest(), GetParam().rest);
}

// CR, LF and CR LF each count as one line end, so "ab\r\rcd" holds two and keeps its second CR.
// The 700-byte line needs several refills before its LF is found. In the two cases with a 0x1A the
// rest is empty because that byte stays unread and AtEnd holds there.
INSTANTIATE_TEST_SUITE_P(
    Lines, ReadRestOfLineTest,
    testing::Values(LineCase{"Lf", "ab\ncd", {}, "cd"}, LineCase{"CrLf", "ab\r\ncd", {}, "cd"},
                    LineCase{"LoneCr", "ab\rcd", {}, "cd"},
                    LineCase{"CrCr", "ab\r\rcd", {}, "\rcd"},
                    LineCase{"CrLfAcrossARefill", "ab\r\ncd", {3}, "cd"},
                    LineCase{"LongLine", std::string(700, 'x') + "\nz", {}, "z"},
                    LineCase{"StopsBeforeCtrlZ", "ab\x1A\ncd", {}, ""},
                    LineCase{"CrThenCtrlZ", "ab\r\x1A", {}, ""},
                    LineCase{"EndOfData", "ab", {}, ""}, LineCase{"Empty", "", {}, ""}),
    [](const auto& param) { return param.param.name; });

struct BlockCase {
  std::int32_t bytes;
  std::vector<std::int32_t> whileWriting;  // the writes before the close
  std::int32_t atClose;                    // the last write, or 0 for none
};

void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.bytes << " bytes"; }

class BlockTest : public StreamTest, public testing::WithParamInterface<BlockCase> {};

// The k-th byte written: no two neighbouring blocks alike, so that a byte
// moved to the wrong place shows.
std::uint8_t Nth(std::size_t k) { return static_cast<std::uint8_t>('!' + k % 89); }

// The expected content, computed without any stream. Since 256 % 89 is 78, the second block starts
// with 'o' where the first starts with '!', so swapped or repeated blocks do not compare equal.
fake::Bytes Written(std::int32_t count) {
  fake::Bytes bytes(static_cast<std::size_t>(count));
  for (std::size_t k = 0; k < bytes.size(); ++k) bytes[k] = Nth(k);
  return bytes;
}

void WriteBytes(TextStream& out, std::int32_t count) {
  for (std::int32_t k = 0; k < count; ++k) out.WriteByte(Nth(static_cast<std::size_t>(k)));
}

// Spans of at most 100 bytes, so that some end inside the buffer and some
// at its end.
void WriteSpans(TextStream& out, std::int32_t count) {
  for (std::size_t k = 0; k < static_cast<std::size_t>(count);) {
    // The loop moves on only by what fits here, so WriteRoom must not return an empty span. On a
    // full buffer it has to write the block out first. With 256 free bytes the spans are 100, 100
    // and 56.
    const auto room = out.WriteRoom();
    const std::size_t n =
        std::min({room.size(), static_cast<std::size_t>(count) - k, std::size_t{100}});
    for (std::size_t i = 0; i < n; ++i) room[i] = Nth(k + i);
    out.Commit(n);
    k += n;
  }
}

// Spans stored ahead, of sizes that fill the buffer exactly, pass its end
// by one byte and by most of a buffer, or store nothing into a full one.
void WriteAhead(TextStream& out, std::int32_t count) {
  // With an empty buffer at the start, 256 fills it, 0 adds nothing, and 1 passes the end, which
  // writes a block and leaves 1 byte. Then 255 fills it again, 0 adds nothing, 200 passes the end
  // and leaves 200, 57 makes 257 and leaves 1, 256 leaves 1 again, and 3 makes 4.
  constexpr std::size_t Sizes[] = {256, 0, 1, 255, 0, 200, 57, 256, 3};
  // The step is counted apart from k because a size of 0 leaves k unchanged; choosing the size
  // from k would then repeat the 0 forever.
  for (std::size_t k = 0, step = 0; k < static_cast<std::size_t>(count); ++step) {
    const std::size_t n =
        std::min(Sizes[step % std::size(Sizes)], static_cast<std::size_t>(count) - k);
    // The pointer must be good for 256 more bytes even when the buffer is already full, since the
    // sizes above store that much without asking for room.
    std::uint8_t* const at = out.StoreAhead();
    for (std::size_t i = 0; i < n; ++i) at[i] = Nth(k + i);
    out.CommitAhead(n);
    k += n;
  }
}

// A full buffer waits for the next byte before it is written out.
TEST_P(BlockTest, FileIsWrittenInWholeBlocksAndTheRestAtClose) {
  const BlockCase& c = GetParam();
  // All three ways of writing must cut the file at the same places. The reset in each round clears
  // the call log, which would otherwise still hold the writes of the round before.
  for (const auto write : {WriteBytes, WriteSpans, WriteAhead}) {
    fake::Reset();
    Writer();
    write(stream, c.bytes);
    EXPECT_EQ(WriteSizes("out"), c.whileWriting);
    stream.Close();
    // Closing does not clear the log, so the second comparison expects the earlier writes followed
    // by the last one. Where atClose is 0, no write call may appear at all, not even an empty one.
    std::vector<std::int32_t> all = c.whileWriting;
    if (c.atClose != 0)
      all.push_back(c.atClose);
    EXPECT_EQ(WriteSizes("out"), all);
    EXPECT_EQ(fake::Current().files["out"], Written(c.bytes));
  }
}

// 256 bytes stay in the buffer until the close, and one byte more pushes them out. 1000 is 3 * 256
// + 232, and 4500 is 17 * 256 + 148.
INSTANTIATE_TEST_SUITE_P(Sizes, BlockTest,
                         testing::Values(BlockCase{0, {}, 0}, BlockCase{256, {}, 256},
                                         BlockCase{257, {256}, 1},
                                         BlockCase{1000, {256, 256, 256}, 232},
                                         BlockCase{4500, std::vector<std::int32_t>(17, 256), 148}),
                         [](const auto& param) { return std::to_string(param.param.bytes); });

TEST_F(StreamTest, StandardOutputIsHandedOverAfterEveryWrite) {
  StartStandardStreams();
  StdOut.WriteString("Missing or wrong parameters");
  StdOut.WriteLineEnd();
  StdOut.WriteByte('!');
  WriteSpans(StdOut, 2);
  WriteAhead(StdOut, 3);
  // The text is 27 bytes and the line end 2, each handed over in one write. The single '!', the
  // two bytes of WriteSpans and the three of WriteAhead go out one at a time. Both helpers start
  // again at Nth(0), which gives the "!\"" and "!\"#" at the end of the content below.
  EXPECT_EQ(WriteSizes(fake::StdOutName), (std::vector<std::int32_t>{27, 2, 1, 1, 1, 1, 1, 1}));
  // A string longer than the buffer is still cut into blocks: 600 is 256 + 256 + 88.
  StdErr.WriteString(std::string(600, 'e'));
  EXPECT_EQ(WriteSizes(fake::StdErrName), (std::vector<std::int32_t>{256, 256, 88}));
  EXPECT_EQ(fake::Current().files[fake::StdOutName],
            fake::ToBytes("Missing or wrong parameters\r\n!!\"!\"#"));
}

TEST_F(StreamTest, ClosingAStandardStreamKeepsItsHandle) {
  StartStandardStreams();
  StdOut.Close();
  StdIn.Close();
  EXPECT_TRUE(fake::Current().closed.empty());
}

// For the filters, which look for the 0x1A themselves: all that the buffer
// holds, a refill only once it is used up, and none while the 0x1A is unread.
TEST_F(StreamTest, ReadBufferedHoldsACtrlZAndWhatFollowsItInTheBuffer) {
  // 302 bytes in all, so the fills are 256 and 46, and the 0x1A lies at 300 - 256 = 44 in the
  // second.
  Reader(std::string(300, 'a') + "\x1A" + "b");
  EXPECT_EQ(stream.ReadBuffered().size(), 256u);
  stream.Consume(100);
  EXPECT_EQ(stream.ReadBuffered().size(), 156u);
  stream.Consume(156);
  const auto second = stream.ReadBuffered();
  ASSERT_EQ(second.size(), 46u);
  EXPECT_EQ(second[44], 0x1A);
  // Consumes up to the 0x1A but not the byte itself. The two bytes left must come from the buffer,
  // which the log of just two reads confirms.
  stream.Consume(44);
  EXPECT_EQ(stream.ReadBuffered().size(), 2u);
  EXPECT_EQ(fake::Current().calls,
            (std::vector<fake::Call>{{"in", false, 256}, {"in", false, 46}}));
  EXPECT_TRUE(stream.AtEnd());
}

// A pipe or a console may have more later, so the end is never kept.
TEST_F(StreamTest, ReadBufferedAtTheEndOfDataReadsOnceEachTime) {
  Reader("");
  EXPECT_TRUE(stream.ReadBuffered().empty());
  EXPECT_TRUE(stream.ReadBuffered().empty());
  EXPECT_EQ(fake::Current().calls, (std::vector<fake::Call>{{"in", false, 0}, {"in", false, 0}}));
}

TEST_F(StreamTest, FailedWriteOutWinsOverAFailedClose) {
  fake::Current().capacity["out"] = 0;
  // Both steps of the close would fail, the write with 101 and the release with 6. The first
  // number is the one reported, yet the handle must still be released, exactly once.
  fake::Current().closeErrors["out"] = 6;
  Writer();
  stream.WriteByte('x');
  EXPECT_EQ(ErrorOf([&] { stream.Close(); }), 101);
  EXPECT_EQ(fake::Current().closed, (std::vector<std::string>{"out"}));
}

TEST_F(StreamTest, StandardStreamClosedAtStartIsAnInvalidHandle) {
  // Index 0 is the standard input and 1 the output; the error stream stays usable and gives 0
  // below. The flags have to be set before StartStandardStreams.
  fake::Current().standardClosed[0] = fake::Current().standardClosed[1] = true;
  StartStandardStreams();
  EXPECT_EQ(ErrorOf([] { StdOut.WriteString("x"); }), 6);
  EXPECT_EQ(ErrorOf([] { StdIn.ReadRestOfLine(); }), 6);
  EXPECT_EQ(ErrorOf([] { StdErr.WriteString("x"); }), 0);
  for (const fake::Call& call : fake::Current().calls)
    EXPECT_NE(call.file, "") << "a call on a handle that does not exist";
}

// Every write operation hands its bytes over, the span written in place too.
TEST_F(StreamTest, OutputPushedAtOnceReportsAFailedPush) {
  fake::Current().failingWrites.insert(fake::StdOutName);
  StartStandardStreams();
  EXPECT_EQ(ErrorOf([] { StdOut.WriteString("x"); }), 101);
  EXPECT_EQ(ErrorOf([] { StdOut.WriteLineEnd(); }), 101);
  EXPECT_EQ(ErrorOf([] { StdOut.WriteByte('x'); }), 101);
  EXPECT_EQ(ErrorOf([] {
              StdOut.WriteRoom()[0] = 'x';
              StdOut.Commit(1);
            }),
            101);
  // A failed push must drop its bytes. If the first 'x' stayed in the buffer, the line end would
  // go out as 3 bytes instead of 2.
  EXPECT_EQ(WriteSizes(fake::StdOutName), (std::vector<std::int32_t>{1, 2, 1, 1}));
}

// The write-out of a full buffer, when bytes stored ahead pass its end.
TEST_F(StreamTest, CommitAheadReportsAFailedWriteOut) {
  fake::Current().capacity["out"] = 10;
  Writer();
  // Only the count matters here, so nothing is stored first. 256 bytes fill the buffer without a
  // write; the one byte more forces the block out into a file with room for 10, and the short
  // write gives 101.
  stream.CommitAhead(256);
  EXPECT_EQ(ErrorOf([this] { stream.CommitAhead(1); }), 101);
  EXPECT_EQ(WriteSizes("out"), (std::vector<std::int32_t>{256}));
}

TEST_F(StreamTest, ReopeningReadsFromTheStart) {
  Reader("abcdef");
  EXPECT_EQ(stream.ReadByte(), 'a');
  // Opening again closes the file first and must forget the buffered "bcdef", or the rest would
  // not start with 'a'.
  stream.OpenRead();
  EXPECT_EQ(Rest(), "abcdef");
  EXPECT_EQ(fake::Current().closed, (std::vector<std::string>{"in"}));
}

TEST_F(StreamTest, ReopenedForWritingHoldsNothingOfWhatWasRead) {
  Reader("abcdef");
  EXPECT_EQ(stream.ReadByte(), 'a');
  // Create empties the file under the same name. Had the unread "bcdef" been taken for pending
  // output, the close would write it into the new file. The two entries in closed come from Create
  // and from Close.
  stream.Create();
  stream.Close();
  EXPECT_EQ(fake::Current().files["in"], fake::Bytes{});
  EXPECT_EQ(fake::Current().closed, (std::vector<std::string>{"in", "in"}));
}

TEST_F(StreamTest, ReopeningAnOutputWhoseWriteOutFailsIs101AndReleasesIt) {
  fake::Current().capacity["out"] = 0;
  Writer();
  stream.WriteByte('x');
  // Create first closes the open file, and that write-out fails. It must stop there: the single
  // entry in closed and the Closed state show that no new file was left open.
  EXPECT_EQ(ErrorOf([&] { stream.Create(); }), 101);
  EXPECT_EQ(stream.state(), TextStream::State::Closed);
  EXPECT_EQ(fake::Current().closed, (std::vector<std::string>{"out"}));
}

// A CR last in the data: the byte after it in the buffer is left from an
// earlier read, not part of the line.
TEST_F(StreamTest, ReadRestOfLineStopsAtTheEndOfTheBuffersData) {
  // The LF in front is consumed by the first call, but is there to be mistaken for the second half
  // of a CR LF pair when no data follows the last CR.
  Reader("\nab\r");
  stream.ReadRestOfLine();
  stream.ReadRestOfLine();
  EXPECT_TRUE(stream.AtEnd());
}

struct MisuseCase {
  std::string name;
  // Brings a stream into the state to test and returns it.
  std::function<TextStream&(TextStream&)> prepare;
  std::function<void(TextStream&)> operation;
  std::uint16_t number;
};

void PrintTo(const MisuseCase& c, std::ostream* os) { *os << c.name; }

class MisuseTest : public StreamTest, public testing::WithParamInterface<MisuseCase> {};

TEST_P(MisuseTest, RaisesItsNumber) {
  fake::Current().files["in"] = fake::ToBytes("abc");
  // Runs outside ErrorOf, so an error while preparing is not taken for the one under test. The
  // stream returned need not be the fixture's own: FilledBySymbols ignores its argument and
  // returns FileOut.
  TextStream& prepared = GetParam().prepare(stream);
  EXPECT_EQ(ErrorOf([&] { GetParam().operation(prepared); }), GetParam().number);
}

TextStream& Unbound(TextStream& s) { return s; }
// Has a name but was never opened, which is a different error from having no name: 103 instead of
// 102.
TextStream& Closed(TextStream& s) {
  s.Bind("in");
  return s;
}
TextStream& Reading(TextStream& s) {
  s.Bind("in");
  s.OpenRead();
  return s;
}
TextStream& Writing(TextStream& s) {
  s.Bind("out");
  s.Create();
  return s;
}
TextStream& Missing(TextStream& s) {
  s.Bind("nothere");
  return s;
}
// Removal that ends on a full output buffer and a dropped byte leaves the
// output still writing.
TextStream& FilledBySymbols(TextStream&) {
  // The 256 letters fill the output buffer exactly, and the 0xFF is dropped, so no further byte
  // pushes the block out.
  fake::Current().files["full"] = fake::ToBytes(std::string(256, 'a') + "\xFF");
  FileIn.Bind("full");
  FileIn.OpenRead();
  FileOut.Bind("out");
  FileOut.Create();
  ConvSymbols();
  return FileOut;
}

const auto AtEnd = [](TextStream& s) { s.AtEnd(); };
const auto ReadByte = [](TextStream& s) { s.ReadByte(); };
const auto ReadBuffered = [](TextStream& s) { s.ReadBuffered(); };
const auto ReadLine = [](TextStream& s) { s.ReadRestOfLine(); };
const auto WriteByte = [](TextStream& s) { s.WriteByte('a'); };
const auto WriteRoom = [](TextStream& s) { s.WriteRoom(); };
const auto CommitAhead = [](TextStream& s) { s.CommitAhead(1); };
const auto WriteLine = [](TextStream& s) { s.WriteLineEnd(); };
// Has no bytes to write, but the state must still be checked, so it raises the same numbers as a
// real write.
const auto WriteNothing = [](TextStream& s) { s.WriteString(""); };
const auto Close = [](TextStream& s) { s.Close(); };
const auto OpenRead = [](TextStream& s) { s.OpenRead(); };

// 102 stands for a stream without a name, 103 for one that is not open, 104 for reading from an
// output and 105 for writing to an input. The 2 comes from opening a file that does not exist.
INSTANTIATE_TEST_SUITE_P(
    States, MisuseTest,
    testing::Values(MisuseCase{"OpenUnbound", Unbound, OpenRead, 102},
                    MisuseCase{"AtEndClosed", Closed, AtEnd, 103},
                    MisuseCase{"AtEndWriting", Writing, AtEnd, 104},
                    MisuseCase{"ReadClosed", Closed, ReadByte, 103},
                    MisuseCase{"ReadWriting", Writing, ReadByte, 104},
                    MisuseCase{"ReadBufferedClosed", Closed, ReadBuffered, 103},
                    MisuseCase{"ReadBufferedWriting", Writing, ReadBuffered, 104},
                    MisuseCase{"ReadLineWriting", Writing, ReadLine, 104},
                    MisuseCase{"ReadAfterRemovalFilledTheOutput", FilledBySymbols, ReadByte, 104},
                    MisuseCase{"WriteClosed", Closed, WriteByte, 103},
                    MisuseCase{"WriteReading", Reading, WriteByte, 105},
                    MisuseCase{"WriteRoomClosed", Closed, WriteRoom, 103},
                    MisuseCase{"WriteRoomReading", Reading, WriteRoom, 105},
                    MisuseCase{"CommitAheadClosed", Closed, CommitAhead, 103},
                    MisuseCase{"CommitAheadReading", Reading, CommitAhead, 105},
                    MisuseCase{"WriteLineReading", Reading, WriteLine, 105},
                    MisuseCase{"WriteNothingClosed", Closed, WriteNothing, 103},
                    MisuseCase{"WriteNothingReading", Reading, WriteNothing, 105},
                    MisuseCase{"CloseClosed", Closed, Close, 103},
                    MisuseCase{"OpenMissing", Missing, OpenRead, 2}),
    [](const auto& param) { return param.param.name; });

TEST_F(StreamTest, FailedWriteOutAtCloseStillReleasesTheFile) {
  fake::Current().capacity["out"] = 10;
  Writer();
  // Twenty bytes fit in the buffer, so the lack of room shows only at the close. The ten that fit
  // stay in the file.
  for (int i = 0; i < 20; ++i) stream.WriteByte('x');
  EXPECT_EQ(ErrorOf([&] { stream.Close(); }), 101);
  EXPECT_EQ(stream.state(), TextStream::State::Closed);
  EXPECT_EQ(fake::Current().files["out"], fake::Bytes(10, 'x'));
}

struct WriteOutCase {
  std::string name;
  bool fails;         // the write fails outright
  bool shortIsWhole;  // a short write counts as complete, as on a Unicode console
  std::uint16_t number;
};

void PrintTo(const WriteOutCase& c, std::ostream* os) { *os << c.name; }

class WriteOutTest : public StreamTest, public testing::WithParamInterface<WriteOutCase> {};

// Twenty bytes go out at close into room for ten.
TEST_P(WriteOutTest, ShortOrFailedWriteAtClose) {
  const WriteOutCase& c = GetParam();
  fake::Current().capacity["out"] = 10;
  if (c.fails)
    fake::Current().failingWrites.insert("out");
  if (c.shortIsWhole)
    fake::Current().shortWritesComplete.insert("out");
  Writer();
  stream.WriteString(std::string(20, 'x'));
  EXPECT_EQ(ErrorOf([&] { stream.Close(); }), c.number);
  // One write of 20 and no second try for the missing ten, whether or not the short write counts
  // as complete.
  EXPECT_EQ(WriteSizes("out"), std::vector<std::int32_t>{20});
}

// Counting short writes as complete must not hide an outright failure, so the last case still
// expects 101.
INSTANTIATE_TEST_SUITE_P(Writes, WriteOutTest,
                         testing::Values(WriteOutCase{"Short", false, false, 101},
                                         WriteOutCase{"ShortCountedWhole", false, true, 0},
                                         WriteOutCase{"Failed", true, false, 101},
                                         WriteOutCase{"FailedWhereShortCountsWhole", true, true,
                                                      101}),
                         [](const auto& param) { return param.param.name; });

TEST_F(StreamTest, PlatformErrorsPassThroughWithTheirNumbers) {
  fake::Current().files["in"] = fake::ToBytes("abc");
  fake::Current().readErrors["in"] = 162;
  fake::Current().openErrors["out"] = 3;
  fake::Current().closeErrors["in"] = 6;
  Reader("abc");
  // Opening succeeds although reads are set to fail; the error appears at AtEnd, which needs the
  // first data.
  EXPECT_EQ(ErrorOf([&] { stream.AtEnd(); }), 162);
  EXPECT_EQ(ErrorOf([&] { stream.Close(); }), 6);
  stream.Bind("out");
  EXPECT_EQ(ErrorOf([&] { stream.Create(); }), 3);
  EXPECT_EQ(stream.state(), TextStream::State::Closed) << "a failed create leaves nothing open";
}

TEST_F(StreamTest, CreatingAnOpenStreamClosesItFirst) {
  Writer();
  stream.WriteByte('k');
  // Creates the same file again, so 'k' reaches it through the implied close and is then discarded
  // with the old content. Only 'm' remains.
  stream.Create();
  EXPECT_EQ(WriteSizes("out"), (std::vector<std::int32_t>{1})) << "the close wrote out 'k'";
  stream.WriteByte('m');
  stream.Close();
  EXPECT_EQ(fake::Current().files["out"], fake::ToBytes("m"));
}

}  // namespace

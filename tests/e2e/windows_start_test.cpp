// What a Windows run meets when the process that starts it chooses its
// standard handles, serves its input through a named pipe, or names files
// outside the ANSI code page. A helper process (run_with_handles) starts the
// program with a UTF-16 command line and ends with its status.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "byte_model.h"
#include "e2e_fixture.h"

namespace {

// Files by name with their bytes; nothing: the file is not there.
using Files = std::vector<std::pair<std::string, std::optional<std::string>>>;

class WindowsStart : public EndToEnd {
 protected:
  void SetUp() override {
    EndToEnd::SetUp();
    if (!OnWindows())
      GTEST_SKIP() << "a Windows helper starts the program";
    helper = std::getenv("TEXTCONV_RUN_WITH_HANDLES");
    ASSERT_NE(helper, nullptr) << "TEXTCONV_RUN_WITH_HANDLES names the helper";
  }

  // The helper's words before the program, then the program's arguments.
  RunResult Start(std::vector<std::string> helperWords, const std::vector<std::string>& arguments) {
    RunOptions options;
    options.program = helper;
    // Wine's CreateProcess takes the program's Linux path as it is; OnWindows
    // has made sure that there is one.
    helperWords.emplace_back(std::getenv("TEXTCONV_EXE"));
    helperWords.insert(helperWords.end(), arguments.begin(), arguments.end());
    options.arguments = std::move(helperWords);
    options.directory = dir;
    return RunProgram(options);
  }

  // The program named apart and this as its whole command line, where
  // \uXXXX is one UTF-16 unit.
  RunResult StartWithLine(const std::string& line) {
    return Start({"line", "own", "own", "own"}, {line});
  }

  void PutFiles(const Files& files) {
    for (const auto& [name, bytes] : files) Put(name, *bytes);
  }

  // A run that ends with status 0 and this on standard output, or else with
  // a report of this class line (message not empty).
  void ExpectOutcome(const RunResult& result, const std::string& message,
                     const std::string& output) {
    if (message.empty()) {
      EXPECT_EQ(result.status, 0) << result.error;
      EXPECT_EQ(result.output, output);
      EXPECT_EQ(result.error, "");
    } else {
      ExpectFailure(result, message, 2);
    }
  }

  void ExpectFiles(const Files& files) {
    for (const auto& [name, bytes] : files) {
      if (bytes)
        EXPECT_EQ(Get(name), *bytes) << name;
      else
        EXPECT_FALSE(Exists(Path(name))) << name;
    }
  }

  const char* helper = nullptr;
};

struct HandleCase {
  std::string name;
  // The helper's choice for standard input, output and error.
  std::vector<std::string> handles;
  bool convert;  // a conversion of in.txt, or else the usage message
  int status;
  std::string output;   // on standard output
  std::string message;  // the report's class line; empty: no report
};

void PrintTo(const HandleCase& c, std::ostream* os) { *os << c.name; }

class StandardHandles : public WindowsStart, public testing::WithParamInterface<HandleCase> {};

TEST_P(StandardHandles, DecideHowTheRunEnds) {
  const HandleCase& c = GetParam();
  // More than one block, so that both the blocks and the rest at close count.
  const std::string input(700, 'w');
  Put("in.txt", input);
  const std::vector<std::string> arguments = {"in.txt", "out.txt", "-U"};
  const RunResult result = Start(c.handles, c.convert ? arguments : std::vector<std::string>{});
  if (c.message.empty()) {
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.output, c.output);
    EXPECT_EQ(result.error, "");
  } else {
    ExpectFailure(result, c.message, 1);
  }
  if (c.convert) {
    EXPECT_EQ(Get("out.txt"), std::string(700, 'W'));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Chosen, StandardHandles,
    testing::Values(
        // The pause is the first use of a console handle, so the whole file
        // is converted before the run fails.
        HandleCase{"NoneAtAll", {"none", "none", "none"}, true, 217, "", ""},
        HandleCase{
            "NoInput", {"none", "own", "own"}, true, 217, "", "EInOutError: Invalid file handle"},
        HandleCase{"UsageWithoutOutput",
                   {"own", "none", "own"},
                   false,
                   217,
                   "",
                   "EInOutError: Invalid file handle"},
        HandleCase{"UsageWithoutOutputOrError", {"own", "none", "none"}, false, 217, "", ""},
        HandleCase{"PauseOnAnEndedPipe", {"ended", "own", "own"}, true, 0, "", ""},
        HandleCase{"UsageThenPauseOnAnEndedPipe", {"ended", "own", "own"}, false, 0, Usage, ""}),
    [](const auto& param) { return param.param.name; });

TEST_F(WindowsStart, NamedPipeInputEndsWhenItsServerGoesAway) {
  std::string text;
  for (int i = 0; i < 600; ++i) text += static_cast<char>('a' + i % 26);
  // Runs of the suite at the same time must not share a pipe.
  const std::string pipe = std::filesystem::path(dir).filename().string();
  const RunResult result =
      Start({"serve", pipe, text, "own", "own", "own"}, {"\\\\.\\pipe\\" + pipe, "out.txt", "-U"});
  EXPECT_EQ(result.status, 0) << result.error;
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(Get("out.txt"), model::Converted(text, 'U'));
}

// The run is held inside the conversion, its output open with two blocks
// written, while another program reads that output.
TEST_F(WindowsStart, OutputCanBeReadDuringTheConversion) {
  const std::string text(600, 'r');
  const std::string pipe = std::filesystem::path(dir).filename().string();
  RunOptions options;
  options.program = helper;
  options.arguments = {
      "serve-held",           pipe,      text, "ended", "own", "own", std::getenv("TEXTCONV_EXE"),
      "\\\\.\\pipe\\" + pipe, "out.txt", "-U"};
  options.directory = dir;
  options.inputPipe = true;
  const RunningProgram run = StartProgram(options);
  EXPECT_TRUE(WaitUntil([&] { return Get("out.txt").size() == 512; }));

  RunOptions reader;
  reader.program = std::getenv("TEXTCONV_HOLD_FILE");
  reader.arguments = {"peek", "out.txt"};
  reader.directory = dir;
  const RunResult read = RunProgram(reader);
  EXPECT_EQ(read.status, 0) << "the output could not be opened for reading";
  EXPECT_TRUE(read.output.starts_with("held"));

  EXPECT_EQ(write(InputPipe(run), "\n", 1), 1);
  const RunResult result = Finish(run);
  EXPECT_EQ(result.status, 0) << result.error;
  EXPECT_EQ(Get("out.txt"), std::string(600, 'R'));
}

struct NameCase {
  std::string name;
  Files before;
  std::vector<std::string> arguments;
  std::string message;  // the report's class line; empty: no report
  std::string output;   // on standard output
  Files after;          // afterwards
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class TypedNames : public WindowsStart, public testing::WithParamInterface<NameCase> {};

TEST_P(TypedNames, NameExactlyTheirFiles) {
  const NameCase& c = GetParam();
  PutFiles(c.before);
  ExpectOutcome(Start({"own", "own", "own"}, c.arguments), c.message, c.output);
  ExpectFiles(c.after);
}

const std::string Text = "some text. more text\r\n";
const std::string Upper = model::Converted(Text, 'U');

// The first rows are names that the ANSI code page (1252 under Wine) turns
// into look-alikes, each of which named another file, or moved an argument's
// bounds, or the mode.
INSTANTIATE_TEST_SUITE_P(
    Unicode, TypedNames,
    testing::Values(NameCase{"OutputWithALookAlike",
                             {{"in.txt", Text}, {"ba.txt", "other data"}},
                             {"in.txt", "b\u0101.txt", "-U"},
                             "",
                             "",
                             {{"ba.txt", "other data"}, {"b\u0101.txt", Upper}}},
                    NameCase{"InputWithALookAlike",
                             {{"in.txt", Text}},
                             {"i\u0144.txt", "out.txt", "-U"},
                             "EInOutError: File not found",
                             "",
                             {{"in.txt", Text}, {"out.txt", std::nullopt}}},
                    // U+FF02, a fullwidth quote, inside the quotes the helper puts round each word
                    NameCase{"FullwidthQuoteInAQuotedName",
                             {{"in.txt", Text}},
                             {"in.txt", "x\uFF02 y.txt", "-U"},
                             "",
                             "",
                             {{"x\uFF02 y.txt", Upper}}},
                    NameCase{"ModeWithALookAlike",
                             {{"in.txt", Text}},
                             {"in.txt", "out.txt", "-\u016A"},
                             "",
                             Usage,
                             {{"out.txt", std::nullopt}}},
                    NameCase{"OutsideTheBasicPlane",
                             {{"\U0001F600.txt", Text}},
                             {"\U0001F600.txt", "\U0001F389.txt", "-C"},
                             "",
                             "",
                             {{"\U0001F389.txt", model::Converted(Text, 'C')}}},
                    NameCase{"Cjk",
                             {{"\u6F22\u5B57.txt", Text}},
                             {"\u6F22\u5B57.txt", "\u51FA\u529B.txt", "-R"},
                             "",
                             "",
                             {{"\u51FA\u529B.txt", model::Converted(Text, 'R')}}},
                    // Windows names ignore case beyond ASCII too: one file, so the
                    // output would be the input
                    NameCase{"TwoSpellingsOfOneFile",
                             {{"\u00C4.txt", Text}},
                             {"\u00C4.txt", "\u00E4.txt", "-U"},
                             "EInOutError: Access denied",
                             "",
                             {{"\u00C4.txt", Text}, {"\u00E4.txt", std::nullopt}}}),
    [](const auto& param) { return param.param.name; });

// U+2236, a ratio sign, is no colon: the name is a file here, not one at the
// root of drive C (which Wine keeps in its prefix, shared by every test).
TEST_F(WindowsStart, RatioSignNamesNoDrive) {
  Put("in.txt", Text);
  const std::string file = std::filesystem::path(dir).filename().string() + ".txt";
  const RunResult result = Start({"own", "own", "own"}, {"in.txt", "c\u2236" + file, "-U"});
  EXPECT_EQ(result.status, 0) << result.error;
  EXPECT_EQ(Get("c\u2236" + file), Upper);
  const char* prefix = std::getenv("WINEPREFIX");
  ASSERT_NE(prefix, nullptr) << "the tests' Wine prefix";
  EXPECT_FALSE(Exists(std::string(prefix) + "/drive_c/" + file));
}

const std::string OtherText = "other words. other lines\r\n";
// The longest part of a name a Windows file system takes, and what Linux
// takes too: 255 units.
const std::string Longest = std::string(251, 'a') + ".txt";

struct LineCase {
  std::string name;
  Files before;
  std::string line;     // as the program gets it; \uXXXX is one UTF-16 unit
  std::string message;  // the report's class line; empty: no report
  Files after;          // afterwards
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class WholeLines : public WindowsStart, public testing::WithParamInterface<LineCase> {};

TEST_P(WholeLines, ConvertTheFilesTheyName) {
  const LineCase& c = GetParam();
  PutFiles(c.before);
  ExpectOutcome(StartWithLine(c.line), c.message, "");
  ExpectFiles(c.after);
}

// The first rows are lines of a launcher that passes the program apart and
// the arguments after a blank: the program's name is empty, the first word
// the input.
INSTANTIATE_TEST_SUITE_P(
    Lines, WholeLines,
    testing::Values(LineCase{"SpaceFirst",
                             {{"a.txt", Text}, {"b.txt", OtherText}},
                             " a.txt b.txt o3.txt -U",
                             "",
                             {{"a.txt", Text}, {"b.txt", OtherText}, {"o3.txt", Upper}}},
                    LineCase{"TabFirst",
                             {{"a.txt", Text}, {"b.txt", OtherText}},
                             "\ta.txt b.txt o3.txt -U",
                             "",
                             {{"a.txt", Text}, {"b.txt", OtherText}, {"o3.txt", Upper}}},
                    LineCase{"SpaceFirstWithTwoPaths",
                             {{"in.txt", Text}},
                             " in.txt o1.txt -U",
                             "",
                             {{"in.txt", Text}, {"o1.txt", Upper}}},
                    // The two halves of U+10000 and of U+1F600 with quotes between them
                    LineCase{"PairQuotedApart",
                             {{"X\U00010000.txt", Text}},
                             "x \"X\\uD800\"\\uDC00.txt o1.txt -U",
                             "",
                             {{"X\U00010000.txt", Text}, {"o1.txt", Upper}}},
                    LineCase{"PairWithTwoQuotesBetween",
                             {{"X\U00010000.txt", Text}},
                             "x X\\uD800\"\"\\uDC00.txt o1.txt -U",
                             "",
                             {{"X\U00010000.txt", Text}, {"o1.txt", Upper}}},
                    LineCase{"OutputPairQuotedApart",
                             {{"in.txt", Text}},
                             "x in.txt \"o3\\uD83D\"\\uDE00.txt -U",
                             "",
                             {{"in.txt", Text}, {"o3\U0001F600.txt", Upper}}},
                    // What Windows drops before a file system sees the name does not count
                    // towards the 255 units of a part.
                    LineCase{"TrailingDotOnTheLongestPart",
                             {{Longest, Text}},
                             "x " + Longest + ". o1.txt -U",
                             "",
                             {{Longest, Text}, {"o1.txt", Upper}}},
                    LineCase{"TrailingSpaceOnTheLongestPart",
                             {{Longest, Text}},
                             "x \"" + Longest + " \" o1.txt -U",
                             "",
                             {{Longest, Text}, {"o1.txt", Upper}}},
                    LineCase{"LongPartThatDotDotTakesAway",
                             {{"in.txt", Text}},
                             "x in.txt " + std::string(300, 'b') + "\\..\\o3.txt -U",
                             "",
                             {{"in.txt", Text}, {"o3.txt", Upper}}},
                    LineCase{"OutputOfTheLongestPart",
                             {{"in.txt", Text}},
                             "x in.txt " + Longest + " -U",
                             "",
                             {{Longest, Upper}}},
                    // Refused by the program itself, whatever the system would say
                    LineCase{"OutputOneUnitLonger",
                             {{"in.txt", Text}},
                             "x in.txt a" + Longest + " -U",
                             "EInOutError: Invalid filename",
                             {{"in.txt", Text}, {"a" + Longest, std::nullopt}}},
                    // 254 characters, but U+1F600 is two units
                    LineCase{"OutputOneUnitLongerWithAPair",
                             {{"in.txt", Text}},
                             "x in.txt \U0001F600" + Longest.substr(1) + " -U",
                             "EInOutError: Invalid filename",
                             {{"in.txt", Text}}}),
    [](const auto& param) { return param.param.name; });

// A \\?\ name goes to the file system as it is, its trailing dot too.
TEST_F(WindowsStart, LongPrefixNameIsTakenAsItIs) {
  Put(Longest, Text);
  const RunResult result = StartWithLine("x \\\\?\\Z:" + Path(Longest) + ". o1.txt -U");
  ExpectFailure(result, "EInOutError: Invalid filename", 2);
  EXPECT_FALSE(Exists(Path("o1.txt")));
}

// More than 260 characters from the current folder on: Wine, as Windows with
// long paths allowed, takes the whole name.
TEST_F(WindowsStart, NamesPastMaxPathWork) {
  std::string folder = ".";
  for (char letter = 'a'; letter < 'f'; ++letter) {
    folder += "/" + std::string(60, letter);
    std::filesystem::create_directory(Path(folder));
  }
  Put(folder + "/in.txt", Text);
  const RunResult result =
      Start({"own", "own", "own"}, {folder + "/in.txt", folder + "/out.txt", "-U"});
  EXPECT_EQ(result.status, 0) << result.error;
  EXPECT_EQ(Get(folder + "/out.txt"), Upper);
}

}  // namespace

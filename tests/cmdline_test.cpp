#include "cmdline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct ScanCase {
  std::vector<std::string> arguments;
  bool valid;
  std::string input;
  std::string output;
  char flag;
};

void PrintTo(const ScanCase& c, std::ostream* os) {
  if (c.arguments.empty())
    *os << "NoArguments";
  for (const std::string& argument : c.arguments) *os << '[' << argument << ']';
}

class ScanTest : public testing::TestWithParam<ScanCase> {};

TEST_P(ScanTest, FillsTheRequest) {
  const ScanCase& c = GetParam();
  ScanArguments(c.arguments);
  EXPECT_EQ(RequestValid(), c.valid);
  EXPECT_EQ(InputFile, c.input);
  EXPECT_EQ(OutputFile, c.output);
  EXPECT_EQ(Flag, c.flag);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, ScanTest,
    testing::Values(
        ScanCase{{}, false, "", "", '\0'},
        ScanCase{{"in.txt", "out.txt", "-U"}, true, "in.txt", "out.txt", 'U'},
        ScanCase{{"-U", "in.txt", "out.txt"}, true, "in.txt", "out.txt", 'U'},
        ScanCase{{"in.txt", "-R", "out.txt"}, true, "in.txt", "out.txt", 'R'},
        ScanCase{{"-U", "in.txt"}, false, "in.txt", "", 'U'},
        ScanCase{{"-u", "in.txt", "out.txt"}, false, "in.txt", "out.txt", 'u'},
        ScanCase{{"-X", "in.txt", "out.txt"}, false, "in.txt", "out.txt", 'X'},
        // -Ū in UTF-8: its second byte is a lead byte, no letter
        ScanCase{{"-\xC5\xAA", "in.txt", "out.txt"}, false, "in.txt", "out.txt", '\xC5'},
        ScanCase{{"-", "in.txt", "out.txt"}, false, "in.txt", "out.txt", '\0'},
        ScanCase{{"-C", "-U", "in.txt", "out.txt"}, true, "in.txt", "out.txt", 'U'},
        ScanCase{{"-U", "in.txt", "-", "out.txt"}, false, "in.txt", "out.txt", '\0'},
        ScanCase{{"-Ux", "in.txt", "out.txt"}, true, "in.txt", "out.txt", 'U'},
        ScanCase{{"a.txt", "b.txt", "c.txt", "-R"}, true, "a.txt", "c.txt", 'R'},
        ScanCase{{"-C", "in.txt", "-out.txt"}, false, "in.txt", "", 'o'},
        // an empty argument is an empty path, never a mode
        ScanCase{{"", "in.txt", "out.txt", "-C"}, true, "in.txt", "out.txt", 'C'},
        ScanCase{{"in.txt", "out.txt", "", "-C"}, false, "in.txt", "", 'C'},
        ScanCase{{"in file.txt", "out file.txt", "-C"}, true, "in file.txt", "out file.txt", 'C'}));

TEST(ScanTest, StartsFromAnEmptyRequest) {
  ScanArguments(std::vector<std::string>{"a", "b", "-U"});
  ScanArguments(std::vector<std::string>{"c"});
  EXPECT_EQ(OutputFile, "");
  EXPECT_EQ(Flag, '\0');
}

TEST(ArgumentsAfterNameTest, LeaveOutTheProgramsName) {
  const char* const words[] = {"textconv", "in.txt", "out.txt", "-U", nullptr};
  EXPECT_EQ(ArgumentsAfterName(4, words), (std::vector<std::string>{"in.txt", "out.txt", "-U"}));
  EXPECT_EQ(ArgumentsAfterName(1, words), std::vector<std::string>{});
}

// POSIX allows a start without even the name; the argument vector is then
// only its closing null pointer.
TEST(ArgumentsAfterNameTest, NoneAtAllGetTheUsageMessage) {
  const char* const nothing[] = {nullptr};
  const std::vector<std::string> arguments = ArgumentsAfterName(0, nothing);
  EXPECT_TRUE(arguments.empty());
  ScanArguments(arguments);
  EXPECT_FALSE(RequestValid());
}

struct SplitCase {
  std::u16string line;
  std::vector<std::u16string> arguments;
};

// Shown as a string literal: a test name must stay printable text, and some
// lines hold tabs, control characters and characters from U+0080 up.
void PrintTo(const SplitCase& c, std::ostream* os) { *os << testing::PrintToString(c.line); }

class SplitTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitTest, SplitsLikeTheConsole) {
  EXPECT_EQ(SplitCommandLine(GetParam().line), GetParam().arguments);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, SplitTest,
    testing::Values(SplitCase{u"", {}}, SplitCase{u"textconv.exe", {}},
                    SplitCase{u"textconv.exe in.txt out.txt -U", {u"in.txt", u"out.txt", u"-U"}},
                    SplitCase{u"\"C:\\Program Files\\textconv.exe\" a b", {u"a", u"b"}},
                    SplitCase{u"t  \t a\x01\x1f"
                              u"b ",
                              {u"a", u"b"}},
                    SplitCase{u"t \"in file.txt\" out", {u"in file.txt", u"out"}},
                    SplitCase{u"t a\"b c\"d", {u"ab cd"}}, SplitCase{u"t \"\" x", {u"", u"x"}},
                    SplitCase{u"t x \"\"", {u"x", u""}}, SplitCase{u"t a\"\"b", {u"ab"}},
                    SplitCase{u"t \"a\"\"b c\"", {u"ab c"}}, SplitCase{u"t \"\"\"a b\"", {u"a b"}},
                    SplitCase{u"t \"open ended", {u"open ended"}},
                    SplitCase{u"t a\\\"b c", {u"a\\b c"}},
                    SplitCase{u"t caf\u00E9 \u00FF", {u"caf\u00E9", u"\u00FF"}},
                    // a fullwidth quote (U+FF02) and an ideographic space
                    // (U+3000) neither quote nor separate
                    SplitCase{u"t \"x\uFF02 y\" a\u3000z", {u"x\uFF02 y", u"a\u3000z"}},
                    // A space or a tab first: no program's name, as the C
                    // runtime reads it; another separator first is skipped
                    // before the name.
                    SplitCase{u" a.txt b.txt", {u"a.txt", u"b.txt"}},
                    SplitCase{u"\ta.txt b.txt", {u"a.txt", u"b.txt"}},
                    SplitCase{u"  \"\" x", {u"", u"x"}}, SplitCase{u" ", {}},
                    SplitCase{u"\x01t a", {u"a"}}, SplitCase{u"\nt a", {u"a"}}));

struct LineCase {
  std::u16string line;
  std::vector<std::string> arguments;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << testing::PrintToString(c.line); }

class ArgumentsFromLineTest : public testing::TestWithParam<LineCase> {};

TEST_P(ArgumentsFromLineTest, AreTheWordsAsNameBytes) {
  EXPECT_EQ(ArgumentsFromLine(GetParam().line), GetParam().arguments);
}

// U+10000 as a pair with quotes between its halves, which the split removes:
// one character of the word, not two lone surrogates.
INSTANTIATE_TEST_SUITE_P(
    Lines, ArgumentsFromLineTest,
    testing::Values(LineCase{u"x \"X\xD800\"\xDC00.txt o", {"X\xF0\x90\x80\x80.txt", "o"}},
                    LineCase{u"x X\xD800\"\"\xDC00.txt", {"X\xF0\x90\x80\x80.txt"}},
                    LineCase{u" b\u0101.txt -U", {"b\xC4\x81.txt", "-U"}},
                    // a lone half, kept
                    LineCase{u"x a\xD800 b", {"a\xED\xA0\x80", "b"}}));

}  // namespace

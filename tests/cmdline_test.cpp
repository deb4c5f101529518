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
  std::string line;
  std::vector<std::string> arguments;
};

// Shown as a C string literal: a test name must stay printable text, and some
// lines hold tabs, control bytes and bytes from 0x80 up.
void PrintTo(const SplitCase& c, std::ostream* os) { *os << testing::PrintToString(c.line); }

class SplitTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitTest, SplitsLikeTheConsole) {
  EXPECT_EQ(SplitCommandLine(GetParam().line), GetParam().arguments);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, SplitTest,
    testing::Values(SplitCase{"", {}}, SplitCase{"textconv.exe", {}},
                    SplitCase{"textconv.exe in.txt out.txt -U", {"in.txt", "out.txt", "-U"}},
                    SplitCase{"\"C:\\Program Files\\textconv.exe\" a b", {"a", "b"}},
                    SplitCase{"t  \t a\x01\x1f"
                              "b ",
                              {"a", "b"}},
                    SplitCase{"t \"in file.txt\" out", {"in file.txt", "out"}},
                    SplitCase{"t a\"b c\"d", {"ab cd"}}, SplitCase{"t \"\" x", {"", "x"}},
                    SplitCase{"t x \"\"", {"x", ""}}, SplitCase{"t a\"\"b", {"ab"}},
                    SplitCase{"t \"a\"\"b c\"", {"ab c"}}, SplitCase{"t \"\"\"a b\"", {"a b"}},
                    SplitCase{"t \"open ended", {"open ended"}},
                    SplitCase{"t a\\\"b c", {"a\\b c"}},
                    SplitCase{"t caf\xE9 \xFF", {"caf\xE9", "\xFF"}},
                    // UTF-8 puts no byte below 0x80 inside a character: a
                    // fullwidth quote (U+FF02) and an ideographic space
                    // (U+3000) neither quote nor separate
                    SplitCase{"t \"x\xEF\xBC\x82 y\" a\xE3\x80\x80z",
                              {"x\xEF\xBC\x82 y", "a\xE3\x80\x80z"}}));

}  // namespace

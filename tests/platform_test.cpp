/*
 * Pins down two decisions about the outcome of a write: when a count smaller than asked for still
 * passes as complete, and what number the caller gets. The first is checked by code page alone and
 * then together with the console flag. The tests hand in plain values, so they need no console or
 * file.
 */
#include "platform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

struct CodePageCase {
  // Kept at 32 bits because the table includes 65001 + 65536 = 130537, whose low 16 bits are those
  // of 65001: a comparison narrowed to 16 bits would take it for complete.
  std::uint32_t codePage;
  bool complete;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type.
void PrintTo(const CodePageCase& c, std::ostream* os) { *os << c.codePage; }

class ShortWriteTest : public testing::TestWithParam<CodePageCase> {};

TEST_P(ShortWriteTest, IsCompleteOnlyOnTheUnicodeCodePages) {
  EXPECT_EQ(platform::ShortWriteCompleteOnCodePage(GetParam().codePage), GetParam().complete);
}

// Each of the six, next to its neighbours and the usual narrow code pages.
INSTANTIATE_TEST_SUITE_P(
    CodePages, ShortWriteTest,
    testing::Values(CodePageCase{1200, true}, CodePageCase{1201, true}, CodePageCase{12000, true},
                    CodePageCase{12001, true}, CodePageCase{65000, true}, CodePageCase{65001, true},
                    CodePageCase{1199, false}, CodePageCase{1202, false},
                    CodePageCase{11999, false}, CodePageCase{12002, false},
                    CodePageCase{64999, false}, CodePageCase{65002, false}, CodePageCase{0, false},
                    CodePageCase{437, false}, CodePageCase{850, false}, CodePageCase{1252, false},
                    CodePageCase{20127, false}, CodePageCase{65001 + 65536, false}),
    [](const auto& param) { return std::to_string(param.param.codePage); });

}  // namespace

namespace {

struct ConsoleWriteCase {
  std::string name;
  // The code page counts only together with this: 65001 is complete on a console and not on a
  // file.
  bool console;
  std::uint32_t codePage;
  bool complete;
};

void PrintTo(const ConsoleWriteCase& c, std::ostream* os) { *os << c.name; }

class ShortWriteOnAHandleTest : public testing::TestWithParam<ConsoleWriteCase> {};

// Not complete means "Disk Full" for the run.
TEST_P(ShortWriteOnAHandleTest, IsCompleteOnlyOnAUnicodeConsole) {
  EXPECT_EQ(platform::ShortWriteComplete(GetParam().console, GetParam().codePage),
            GetParam().complete);
}

INSTANTIATE_TEST_SUITE_P(Handles, ShortWriteOnAHandleTest,
                         testing::Values(ConsoleWriteCase{"Utf8Console", true, 65001, true},
                                         ConsoleWriteCase{"Utf16Console", true, 1200, true},
                                         ConsoleWriteCase{"OemConsole", true, 437, false},
                                         ConsoleWriteCase{"AnsiConsole", true, 1252, false},
                                         ConsoleWriteCase{"FileWithUtf8Console", false, 65001,
                                                          false},
                                         ConsoleWriteCase{"File", false, 0, false}),
                         [](const auto& param) { return param.param.name; });

TEST(WriteResultTest, AFailedWriteFailsWhateverItCounted) {
  EXPECT_EQ(platform::WriteResult(false, 0), -1);
  // The count of 7 is dropped because the write failed; a successful write of 0 bytes stays 0 and
  // so differs from a failure.
  EXPECT_EQ(platform::WriteResult(false, 7), -1);
  EXPECT_EQ(platform::WriteResult(true, 0), 0);
  EXPECT_EQ(platform::WriteResult(true, 256), 256);
}

}  // namespace

// The Windows platform's translation of system error codes, the bytes it
// takes for no name, and when a write is complete.
#include "platform_win32.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform.h"

namespace {

struct CodeCase {
  std::uint32_t code;
  std::uint16_t number;
};

void PrintTo(const CodeCase& c, std::ostream* os) { *os << c.code; }

class ErrorNumberTest : public testing::TestWithParam<CodeCase> {};

TEST_P(ErrorNumberTest, MapsTheSystemCode) {
  EXPECT_EQ(platform::ErrorNumberOf(GetParam().code), GetParam().number);
}

// The device errors at both ends of their range and next to it, the table's
// codes, and codes that keep their own number, above 255 too.
INSTANTIATE_TEST_SUITE_P(Codes, ErrorNumberTest,
                         testing::Values(CodeCase{18, 18}, CodeCase{19, 150}, CodeCase{20, 151},
                                         CodeCase{30, 161}, CodeCase{31, 162}, CodeCase{32, 5},
                                         CodeCase{33, 33}, CodeCase{2, 2}, CodeCase{3, 3},
                                         CodeCase{112, 101}, CodeCase{145, 5}, CodeCase{183, 5},
                                         CodeCase{206, 3}, CodeCase{123, 123}, CodeCase{1921, 1921},
                                         CodeCase{0x10005, 5}),
                         [](const auto& param) { return std::to_string(param.param.code); });

// Bytes that no UTF-16 name gives are refused before the system is asked,
// so nothing is made.
TEST(RefusedName, IsAnInvalidNameAndCreatesNothing) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / "textconv-refused-name";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directory(dir);
  const std::string name = dir.string() + "/a\xFF.txt";
  platform::Handle handle = platform::NoHandle;
  // ERROR_INVALID_NAME, which keeps its own number
  EXPECT_EQ(platform::CreateWrite(name, handle), 123);
  EXPECT_EQ(platform::OpenRead(name, handle), 123);
  EXPECT_EQ(handle, platform::NoHandle);
  EXPECT_TRUE(std::filesystem::is_empty(dir));
  std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

struct CodePageCase {
  std::uint32_t codePage;
  bool complete;
};

void PrintTo(const CodePageCase& c, std::ostream* os) { *os << c.codePage; }

class ShortWriteTest : public testing::TestWithParam<CodePageCase> {};

TEST_P(ShortWriteTest, IsCompleteOnlyOnTheUnicodeCodePages) {
  EXPECT_EQ(platform::win32::ShortWriteCompleteOnCodePage(GetParam().codePage),
            GetParam().complete);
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
  bool console;
  std::uint32_t codePage;
  bool complete;
};

void PrintTo(const ConsoleWriteCase& c, std::ostream* os) { *os << c.name; }

class ShortWriteOnAHandleTest : public testing::TestWithParam<ConsoleWriteCase> {};

// Not complete means "Disk Full" for the run.
TEST_P(ShortWriteOnAHandleTest, IsCompleteOnlyOnAUnicodeConsole) {
  EXPECT_EQ(platform::win32::ShortWriteComplete(GetParam().console, GetParam().codePage),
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

// A failed write fails whatever it counted, even where a short one would be
// complete; only a short write asks the handle.
TEST(WriteOutcomeTest, OnlyAShortWriteAsksTheHandle) {
  int asked = 0;
  const auto complete = [&asked] { return ++asked, true; };
  const auto incomplete = [&asked] { return ++asked, false; };
  EXPECT_EQ(platform::win32::WriteOutcome(false, 0, 7, complete), ioerr::DiskFull);
  EXPECT_EQ(platform::win32::WriteOutcome(false, 7, 7, complete), ioerr::DiskFull);
  EXPECT_EQ(platform::win32::WriteOutcome(true, 256, 256, incomplete), 0);
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(platform::win32::WriteOutcome(true, 3, 256, complete), 0);
  EXPECT_EQ(platform::win32::WriteOutcome(true, 0, 256, incomplete), ioerr::DiskFull);
  EXPECT_EQ(asked, 2);
}

}  // namespace

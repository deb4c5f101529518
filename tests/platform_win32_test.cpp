// The Windows platform's translation of system error codes, and how it keeps
// names between the system's UTF-16 and the program's bytes.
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

struct NameCase {
  std::string name;
  std::wstring wide;  // as the system holds it
  std::string bytes;  // as the program carries it
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class NameTest : public testing::TestWithParam<NameCase> {};

TEST_P(NameTest, ComesBackExactly) {
  EXPECT_EQ(platform::win32::Utf8FromUtf16(GetParam().wide), GetParam().bytes);
  EXPECT_EQ(platform::win32::Utf16FromUtf8(GetParam().bytes), GetParam().wide);
}

// A name the system holds may have a surrogate without its partner: it is
// kept as the three bytes of its code point, so that it still names the
// one file it named.
INSTANTIATE_TEST_SUITE_P(
    Names, NameTest,
    testing::Values(
        NameCase{"Ascii", L"in.txt", "in.txt"}, NameCase{"Latin", L"b\u0101.txt", "b\xC4\x81.txt"},
        NameCase{"Cjk", L"\u6F22\u5B57", "\xE6\xBC\xA2\xE5\xAD\x97"},
        NameCase{"Emoji", {0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
        NameCase{"LoneHigh",
                 {0xD83D, L'a'},
                 "\xED\xA0\xBD"
                 "a"},
        NameCase{"HighAtTheEnd", {L'a', 0xDBFF}, "a\xED\xAF\xBF"},
        NameCase{"LoneLow", {0xDE00}, "\xED\xB8\x80"},
        NameCase{"PairReversed", {0xDE00, 0xD83D}, "\xED\xB8\x80\xED\xA0\xBD"},
        NameCase{"LoneHighBeforeAPair", {0xD800, 0xD800, 0xDC00}, "\xED\xA0\x80\xF0\x90\x80\x80"}),
    [](const auto& param) { return param.param.name; });

struct BytesCase {
  std::string name;
  std::string bytes;
};

void PrintTo(const BytesCase& c, std::ostream* os) { *os << c.name; }

class RefusedBytes : public testing::TestWithParam<BytesCase> {};

TEST_P(RefusedBytes, AreNoName) {
  EXPECT_EQ(platform::win32::Utf16FromUtf8(GetParam().bytes), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Bytes, RefusedBytes,
                         testing::Values(BytesCase{"StrayContinuation", "a\x80"},
                                         BytesCase{"NoLeadByte", "\xFF"},
                                         BytesCase{"CutShort", "a\xC4"},
                                         BytesCase{"MissingContinuation", "\xC4."},
                                         BytesCase{"OverlongSlash", "\xC0\xAF"},
                                         BytesCase{"OverlongInThree", "\xE0\x81\x81"},
                                         BytesCase{"PastTheLastCodePoint", "\xF4\x90\x80\x80"},
                                         BytesCase{"FiveBytes", "\xF8\x88\x80\x80\x80"},
                                         BytesCase{"PairWrittenApart", "\xED\xA0\xBD\xED\xB8\x80"}),
                         [](const auto& param) { return param.param.name; });

// Such bytes are refused before the system is asked, so nothing is made.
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

// How a name is kept between the system's UTF-16 and the program's bytes.
#include "wide_names.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct NameCase {
  std::string name;
  std::u16string wide;  // as the system holds it
  std::string bytes;    // as the program carries it
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class NameTest : public testing::TestWithParam<NameCase> {};

TEST_P(NameTest, ComesBackExactly) {
  EXPECT_EQ(Utf8FromUtf16(GetParam().wide), GetParam().bytes);
  EXPECT_EQ(Utf16FromUtf8(GetParam().bytes), GetParam().wide);
}

// Each length of UTF-8 at both of its ends. A name the system holds may
// have a surrogate without its partner: it is kept as the three bytes of its
// code point, so that it still names the one file it named.
INSTANTIATE_TEST_SUITE_P(
    Names, NameTest,
    testing::Values(
        NameCase{"Ascii", u"in.txt", "in.txt"}, NameCase{"Delete", u"\u007F", "\x7F"},
        NameCase{"FirstOfTwoBytes", u"\u0080", "\xC2\x80"},
        NameCase{"Latin", u"b\u0101.txt", "b\xC4\x81.txt"},
        NameCase{"LastOfTwoBytes", u"\u07FF", "\xDF\xBF"},
        NameCase{"FirstOfThreeBytes", u"\u0800", "\xE0\xA0\x80"},
        NameCase{"Cjk", u"\u6F22\u5B57", "\xE6\xBC\xA2\xE5\xAD\x97"},
        NameCase{"LastOfTheBasicPlane", u"\uFFFF", "\xEF\xBF\xBF"},
        NameCase{"FirstOfFourBytes", u"\U00010000", "\xF0\x90\x80\x80"},
        NameCase{"Emoji", u"\U0001F600", "\xF0\x9F\x98\x80"},
        NameCase{"LastCodePoint", u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
        NameCase{"LoneHigh",
                 {0xD83D, u'a'},
                 "\xED\xA0\xBD"
                 "a"},
        NameCase{"HighAtTheEnd", {u'a', 0xDBFF}, "a\xED\xAF\xBF"},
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

TEST_P(RefusedBytes, AreNoName) { EXPECT_EQ(Utf16FromUtf8(GetParam().bytes), std::nullopt); }

// Where a test is about one byte, the bytes around it would make a
// character if that byte were taken.
INSTANTIATE_TEST_SUITE_P(
    Bytes, RefusedBytes,
    testing::Values(
        BytesCase{"StrayContinuation", "a\x80"}, BytesCase{"BFAsALead", "\xBF\xBF"},
        BytesCase{"NoLeadByte", "\xFF"}, BytesCase{"CutShort", "a\xC4"},
        BytesCase{"MissingContinuation", "\xC4."},
        // as a continuation byte's six bits each would give U+0100 to U+013F
        BytesCase{"C0WhereAContinuationIsDue", "\xC4\xC0"},
        BytesCase{"FFWhereAContinuationIsDue", "\xC4\xFF"},
        BytesCase{"LeadWhereTheLastContinuationIsDue", "\xE6\xBC\xE2"},
        BytesCase{"LeadWhereTheSecondOfFourIsDue", "\xF0\xD0\x80\x80"},
        BytesCase{"OverlongSlash", "\xC0\xAF"}, BytesCase{"OverlongInThree", "\xE0\x81\x81"},
        BytesCase{"OverlongNulInFour", "\xF0\x80\x80\x80"},
        BytesCase{"OverlongLastOfTheBasicPlaneInFour", "\xF0\x8F\xBF\xBF"},
        BytesCase{"PastTheLastCodePoint", "\xF4\x90\x80\x80"},
        // as four-byte leads their low bits would give U+10000 to U+CFFFF
        BytesCase{"F8Lead", "\xF8\x90\x80\x80"}, BytesCase{"F9Lead", "\xF9\x80\x80\x80"},
        BytesCase{"FALead", "\xFA\x80\x80\x80"}, BytesCase{"FBLead", "\xFB\x80\x80\x80"},
        BytesCase{"FiveBytes", "\xF8\x88\x80\x80\x80"},
        BytesCase{"PairWrittenApart", "\xED\xA0\xBD\xED\xB8\x80"},
        BytesCase{"PlaneSixteenPairWrittenApart", "\xED\xAF\xBF\xED\xBF\xBF"}),
    [](const auto& param) { return param.param.name; });

}  // namespace

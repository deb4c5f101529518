#include "platform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

struct CodePageCase {
  std::uint32_t codePage;
  bool complete;
};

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

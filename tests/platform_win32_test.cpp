// The Windows platform's translation of system error codes, and the bytes it
// takes for no name.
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

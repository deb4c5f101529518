#include "report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "textio.h"

namespace {

struct MessageCase {
  std::uint16_t number;
  std::string errorClass;
  std::string message;
};

void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.number; }

class MessageTest : public testing::TestWithParam<MessageCase> {};

TEST_P(MessageTest, NamesClassAndMessage) {
  EXPECT_EQ(ErrorClass(GetParam().number), GetParam().errorClass);
  EXPECT_EQ(ErrorMessage(GetParam().number), GetParam().message);
}

// Numbers without a text of their own are printed with at least three digits, so 7 becomes 007
// while 1920 stays as it is. Number 0 takes that path too, and 65535 is the largest the 16-bit
// field holds.
INSTANTIATE_TEST_SUITE_P(
    Numbers, MessageTest,
    testing::Values(MessageCase{1, "EOutOfMemory", "Out of memory"},
                    MessageCase{2, "EInOutError", "File not found"},
                    MessageCase{3, "EInOutError", "Invalid filename"},
                    MessageCase{4, "EInOutError", "Too many open files"},
                    MessageCase{5, "EInOutError", "Access denied"},
                    MessageCase{6, "EInOutError", "Invalid file handle"},
                    MessageCase{15, "EInOutError", "Invalid drive specified"},
                    MessageCase{101, "EInOutError", "Disk Full"},
                    MessageCase{102, "EInOutError", "File not assigned"},
                    MessageCase{103, "EInOutError", "File not open"},
                    MessageCase{104, "EInOutError", "File not open for input"},
                    MessageCase{105, "EInOutError", "File not open for output"},
                    MessageCase{106, "EInOutError", "Invalid input"},
                    MessageCase{203, "EOutOfMemory", "Out of memory"},
                    MessageCase{204, "EInvalidPointer", "Invalid pointer operation"},
                    MessageCase{0, "EInOutError", "Unknown Run-Time error : 000"},
                    MessageCase{7, "EInOutError", "Unknown Run-Time error : 007"},
                    MessageCase{39, "EInOutError", "Unknown Run-Time error : 039"},
                    MessageCase{123, "EInOutError", "Unknown Run-Time error : 123"},
                    MessageCase{152, "EInOutError", "Unknown Run-Time error : 152"},
                    MessageCase{1920, "EInOutError", "Unknown Run-Time error : 1920"},
                    MessageCase{65535, "EInOutError", "Unknown Run-Time error : 65535"}));

TEST(ReportTest, ListsPlaceClassFramesAndAnEmptyLine) {
  IoError error;
  error.number = 2;
  error.frameCount = 2;
  error.frames = {0x1a2c, 0xfedcba99};
  EXPECT_EQ(ReportLines(error),
            (std::vector<std::string>{
                "An unhandled exception occurred at $00001A2B:", "EInOutError: File not found",
                "  $00001A2B", "  $FEDCBA97", ""}));
}

// A return address points past the call: the place is inside it, also where
// the address carries the Thumb bit, which would otherwise make it the first
// byte of the next instruction.
TEST(ReportTest, PlacesAreInsideTheCall) {
  IoError error;
  error.frameCount = 3;
  error.frames = {0x1000, 0x1003, 0x2001};
  const std::vector<std::string> lines = ReportLines(error);
  EXPECT_EQ(lines[2], "  $00000FFF");
  EXPECT_EQ(lines[3], "  $00001001") << "an odd address on a byte-sized instruction set";
  EXPECT_EQ(lines[4], "  $00001FFF") << "a Thumb return address";
}

TEST(ReportTest, GoesToStandardErrorWithCrLf) {
  fake::Reset();
  StartStandardStreams();
  IoError error;
  error.number = 101;
  error.frameCount = 1;
  error.frames[0] = 0x12;
  ReportFailure(error);
  const fake::Bytes& text = fake::Current().files[fake::StdErrName];
  EXPECT_EQ(std::string(text.begin(), text.end()),
            "An unhandled exception occurred at $00000011:\r\nEInOutError: Disk Full\r\n"
            "  $00000011\r\n\r\n");
}

TEST(ReportTest, ClosedStandardErrorCutsTheReportShort) {
  fake::Reset().standardClosed[2] = true;
  StartStandardStreams();
  ReportFailure(IoError{});
  // The projection picks the write flag of each logged call, so this holds when no write was
  // tried. ReportFailure also has to return normally here, since an escaping exception would fail
  // the test.
  EXPECT_TRUE(std::ranges::none_of(fake::Current().calls, &fake::Call::write));
}

}  // namespace

#include "failure.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "ioerrors.h"
#include "textio.h"

namespace {

// Fails a stream operation inside `depth` nested routines, each of which
// notes 0x1000 plus its depth as its return place.
void FailNested(int level, int depth) {
  if (level == depth) {
    TextStream closed;
    closed.Close();
    return;
  }
  const CalledRoutine routine(
      reinterpret_cast<const void*>(std::uintptr_t{0x1000} + static_cast<std::uintptr_t>(level)));
  FailNested(level + 1, depth);
}

IoError ErrorNested(int depth) {
  try {
    FailNested(0, depth);
  } catch (const IoError& error) {
    return error;
  }
  ADD_FAILURE() << "nothing was raised";
  return {};
}

struct NestingCase {
  std::string name;
  int depth;
  int frames;
  std::uintptr_t innermost;  // frames[1]
  std::uintptr_t last;       // frames[frames - 1]
};

void PrintTo(const NestingCase& c, std::ostream* os) { *os << c.name; }

class IoErrorFrames : public testing::TestWithParam<NestingCase> {};

TEST_P(IoErrorFrames, ArePlaceThenEachRunningRoutineInnermostFirst) {
  const NestingCase& c = GetParam();
  const IoError error = ErrorNested(c.depth);
  EXPECT_EQ(error.number, ioerr::FileNotOpen);
  EXPECT_EQ(error.frameCount, c.frames);
  EXPECT_NE(error.frames[0], 0u) << "the place of the failing call";
  if (c.frames > 1) {
    EXPECT_EQ(error.frames[1], c.innermost);
    EXPECT_EQ(error.frames[static_cast<std::size_t>(c.frames - 1)], c.last);
  }
  EXPECT_EQ(ErrorNested(0).frameCount, 1) << "the routines that unwound left no record";
}

INSTANTIATE_TEST_SUITE_P(
    Depths, IoErrorFrames,
    testing::Values(NestingCase{"OnlyThePlaceOutsideAnyRoutine", 0, 1, 0, 0},
                    NestingCase{"InADriver", 1, 2, 0x1000, 0x1000},
                    NestingCase{"InAFilter", 2, 3, 0x1001, 0x1000},
                    NestingCase{"AsDeepAsTheReportGoes", 15, 16, 0x100E, 0x1000},
                    NestingCase{"DeeperKeepsTheInnermost", 40, 16, 0x1027, 0x1019}),
    [](const auto& param) { return param.param.name; });

}  // namespace

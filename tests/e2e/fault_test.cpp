// What the machine can do to a run on Linux: writes cut short, full
// devices, inputs that fail or are not files, odd names and huge inputs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e_fixture.h"

namespace {

namespace fs = std::filesystem;

class Faults : public EndToEnd {
 protected:
  void SetUp() override {
    EndToEnd::SetUp();
    if (OnWindows())
      GTEST_SKIP() << "Linux's own faults";
  }
};

std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 0x20);
  return text;
}

struct ShortWriteCase {
  std::string name;
  std::size_t inputSize;
  long long limit;  // bytes the output may take
  int frames;       // 3 inside the filter, 2 at the close in DoConvert
};

void PrintTo(const ShortWriteCase& c, std::ostream* os) { *os << c.name; }

class ShortWrite : public Faults, public testing::WithParamInterface<ShortWriteCase> {};

TEST_P(ShortWrite, KeepsExactlyWhatThePlatformAccepted) {
  const ShortWriteCase& c = GetParam();
  std::string input;
  for (std::size_t i = 0; i < c.inputSize; ++i) input += static_cast<char>("abc. XYZ\r\n"[i % 10]);
  Put("in.txt", input);
  RunOptions options;
  options.fileSizeLimit = c.limit;
  ExpectFailure(Run({"in.txt", "out.txt", "-U"}, options), "EInOutError: Disk Full", c.frames);
  EXPECT_EQ(Get("out.txt"), Upper(input.substr(0, static_cast<std::size_t>(c.limit))));
  EXPECT_EQ(Get("in.txt"), input);
}

INSTANTIATE_TEST_SUITE_P(Limits, ShortWrite,
                         testing::Values(ShortWriteCase{"MidBlock", 5000, 1000, 3},
                                         ShortWriteCase{"OnABlockEdge", 5000, 768, 3},
                                         ShortWriteCase{"NothingAccepted", 5000, 0, 3},
                                         ShortWriteCase{"OnlyTheLastWriteAtClose", 1000, 900, 2},
                                         ShortWriteCase{"NothingAtClose", 1000, 768, 2}),
                         [](const auto& param) { return param.param.name; });

TEST_F(Faults, FullDeviceInEveryMode) {
  Put("small.txt", "a. b");
  Put("big.txt", std::string(3000, 'q'));
  for (const std::string mode : {"-C", "-R", "-U"}) {
    ExpectFailure(Run({"small.txt", "/dev/full", mode}), "EInOutError: Disk Full", 2);
    ExpectFailure(Run({"big.txt", "/dev/full", mode}), "EInOutError: Disk Full", 3);
  }
}

TEST_F(Faults, InputThatFailsToReadIsReportedFromTheFilter) {
  // Reading a process's memory at address 0 fails with EIO.
  ExpectFailure(Run({"/proc/self/mem", "out.txt", "-U"}),
                "EInOutError: Unknown Run-Time error : 162", 3);
  EXPECT_EQ(Get("out.txt"), "");
}

TEST_F(Faults, InputFromAFifo) {
  ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0600), 0);
  RunOptions options;
  options.arguments = {"pipe", "out.txt", "-C"};
  options.directory = dir;
  const RunningProgram program = StartProgram(options);
  WriteFile(Path("pipe"), std::string(1000, 'x') +
                              ". end\x1A"
                              "ignored");
  const RunResult result = Finish(program);
  EXPECT_EQ(result.status, 0) << result.error;
  EXPECT_EQ(Get("out.txt"), "X" + std::string(999, 'x') + ". End");
}

TEST_F(Faults, EmptyFileGivesEmptyOutputInEveryMode) {
  Put("empty.txt", "");
  for (const std::string mode : {"-C", "-R", "-U"}) {
    Put("out.txt", "old");
    EXPECT_EQ(Run({"empty.txt", "out.txt", mode}).status, 0);
    EXPECT_EQ(Get("out.txt"), "");
  }
}

TEST_F(Faults, OddNamesWork) {
  const std::vector<std::string> names = {
      "with space.txt", "./-leading-dash.txt", "caf\xC3\xA9-\xE9\xFF.txt",
      std::string(255, 'n'),  // the longest name a Linux directory takes
  };
  for (const std::string& name : names) {
    Put(name, "odd");
    const std::string out = name + ".out";
    const RunResult result =
        Run({name, out.substr(0, 2) == "./" ? out : "o-" + out.substr(0, 200), "-U"});
    EXPECT_EQ(result.status, 0) << name << ": " << result.error;
  }
  EXPECT_EQ(Get("./-leading-dash.txt.out"), "ODD");
  EXPECT_EQ(Get("o-caf\xC3\xA9-\xE9\xFF.txt.out"), "ODD");
}

TEST_F(Faults, SparseInputPastFourGibibytesIsReadToItsEnd) {
  const unsigned long long size = (4ULL << 30) + 300;
  Put("sparse.bin", "");
  fs::resize_file(Path("sparse.bin"), size);
  RunOptions options;
  options.countOutput = true;
  const RunResult result = Run({"sparse.bin", "/dev/stdout", "-U"}, options);
  EXPECT_EQ(result.status, 0) << result.error;
  EXPECT_EQ(result.outputBytes, size);
}

}  // namespace

// What a Windows run meets when the process that starts it chooses its
// standard handles, or serves its input through a named pipe. A helper
// process (run_with_handles) starts the program and ends with its status.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "byte_model.h"
#include "e2e_fixture.h"

namespace {

class WindowsStart : public EndToEnd {
 protected:
  void SetUp() override {
    EndToEnd::SetUp();
    if (!OnWindows())
      GTEST_SKIP() << "a Windows helper starts the program";
    helper = std::getenv("TEXTCONV_RUN_WITH_HANDLES");
    ASSERT_NE(helper, nullptr) << "TEXTCONV_RUN_WITH_HANDLES names the helper";
  }

  // The helper's words before the program, then the program's arguments.
  RunResult Start(std::vector<std::string> helperWords, const std::vector<std::string>& arguments) {
    RunOptions options;
    options.program = helper;
    // Wine's CreateProcess takes the program's Linux path as it is; OnWindows
    // has made sure that there is one.
    helperWords.emplace_back(std::getenv("TEXTCONV_EXE"));
    helperWords.insert(helperWords.end(), arguments.begin(), arguments.end());
    options.arguments = std::move(helperWords);
    options.directory = dir;
    return RunProgram(options);
  }

  const char* helper = nullptr;
};

struct HandleCase {
  std::string name;
  // The helper's choice for standard input, output and error.
  std::vector<std::string> handles;
  bool convert;  // a conversion of in.txt, or else the usage message
  int status;
  std::string output;   // on standard output
  std::string message;  // the report's class line; empty: no report
};

void PrintTo(const HandleCase& c, std::ostream* os) { *os << c.name; }

class StandardHandles : public WindowsStart, public testing::WithParamInterface<HandleCase> {};

TEST_P(StandardHandles, DecideHowTheRunEnds) {
  const HandleCase& c = GetParam();
  // More than one block, so that both the blocks and the rest at close count.
  const std::string input(700, 'w');
  Put("in.txt", input);
  const std::vector<std::string> arguments = {"in.txt", "out.txt", "-U"};
  const RunResult result = Start(c.handles, c.convert ? arguments : std::vector<std::string>{});
  if (c.message.empty()) {
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.output, c.output);
    EXPECT_EQ(result.error, "");
  } else {
    ExpectFailure(result, c.message, 1);
  }
  if (c.convert) {
    EXPECT_EQ(Get("out.txt"), std::string(700, 'W'));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Chosen, StandardHandles,
    testing::Values(
        // The pause is the first use of a console handle, so the whole file
        // is converted before the run fails.
        HandleCase{"NoneAtAll", {"none", "none", "none"}, true, 217, "", ""},
        HandleCase{
            "NoInput", {"none", "own", "own"}, true, 217, "", "EInOutError: Invalid file handle"},
        HandleCase{"UsageWithoutOutput",
                   {"own", "none", "own"},
                   false,
                   217,
                   "",
                   "EInOutError: Invalid file handle"},
        HandleCase{"UsageWithoutOutputOrError", {"own", "none", "none"}, false, 217, "", ""},
        HandleCase{"PauseOnAnEndedPipe", {"ended", "own", "own"}, true, 0, "", ""},
        HandleCase{"UsageThenPauseOnAnEndedPipe", {"ended", "own", "own"}, false, 0, Usage, ""}),
    [](const auto& param) { return param.param.name; });

TEST_F(WindowsStart, NamedPipeInputEndsWhenItsServerGoesAway) {
  std::string text;
  for (int i = 0; i < 600; ++i) text += static_cast<char>('a' + i % 26);
  // Runs of the suite at the same time must not share a pipe.
  const std::string pipe = std::filesystem::path(dir).filename().string();
  const RunResult result =
      Start({"serve", pipe, text, "own", "own", "own"}, {"\\\\.\\pipe\\" + pipe, "out.txt", "-U"});
  EXPECT_EQ(result.status, 0) << result.error;
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(Get("out.txt"), model::Converted(text, 'U'));
}

// The run is held inside the conversion, its output open with two blocks
// written, while another program reads that output.
TEST_F(WindowsStart, OutputCanBeReadDuringTheConversion) {
  const std::string text(600, 'r');
  const std::string pipe = std::filesystem::path(dir).filename().string();
  RunOptions options;
  options.program = helper;
  options.arguments = {
      "serve-held",           pipe,      text, "ended", "own", "own", std::getenv("TEXTCONV_EXE"),
      "\\\\.\\pipe\\" + pipe, "out.txt", "-U"};
  options.directory = dir;
  options.inputPipe = true;
  const RunningProgram run = StartProgram(options);
  EXPECT_TRUE(WaitUntil([&] { return Get("out.txt").size() == 512; }));

  RunOptions reader;
  reader.program = std::getenv("TEXTCONV_HOLD_FILE");
  reader.arguments = {"peek", "out.txt"};
  reader.directory = dir;
  const RunResult read = RunProgram(reader);
  EXPECT_EQ(read.status, 0) << "the output could not be opened for reading";
  EXPECT_TRUE(read.output.starts_with("held"));

  EXPECT_EQ(write(InputPipe(run), "\n", 1), 1);
  const RunResult result = Finish(run);
  EXPECT_EQ(result.status, 0) << result.error;
  EXPECT_EQ(Get("out.txt"), std::string(600, 'R'));
}

}  // namespace

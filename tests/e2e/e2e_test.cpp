/*
 * Runs the built program as a separate process in a fresh directory and checks its exit status,
 * its two output streams and the files it leaves. The parameterized suites pair a case struct with
 * a fixture derived from EndToEnd; the test body puts the files in place, starts the program with
 * the case's arguments and compares. Failures go through ExpectFailure, which parses the report on
 * standard error, and SourceLines goes on to turn the reported addresses into source lines. Tests
 * that need two processes at once start the first, wait until it holds its file, make the second
 * run, and only then release and finish the first. One test binary serves both the Linux and the
 * Windows build, so what fits only one of them is skipped at run time by OnWindows.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "byte_model.h"
#include "e2e_fixture.h"

namespace {

namespace fs = std::filesystem;

// Input and output are compared byte for byte, so both spell out their line breaks and any control
// bytes.
struct ConversionCase {
  std::string name;
  std::vector<std::string> arguments;
  std::string input;   // in.txt
  std::string output;  // what out.txt must hold
};

// gtest finds this overload through the argument's own namespace and prints the name instead of a
// dump of the object's bytes. It has to stay in the same namespace as the struct, as do the other
// PrintTo overloads below.
void PrintTo(const ConversionCase& c, std::ostream* os) { *os << c.name; }

// EndToEnd brings the directory and Run, WithParamInterface brings GetParam; TEST_P needs both in
// one class.
class Conversion : public EndToEnd, public testing::WithParamInterface<ConversionCase> {};

TEST_P(Conversion, WritesTheFileAndNothingElse) {
  Put("in.txt", GetParam().input);
  const RunResult result = Run(GetParam().arguments);
  EXPECT_EQ(result.status, 0) << result.error;
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(Get("out.txt"), GetParam().output);
  // The input is read back as well, so a run that changed its source file fails here even when
  // out.txt is right.
  EXPECT_EQ(Get("in.txt"), GetParam().input);
}

// The case names become parts of test names, so they must be unique and hold only letters, digits
// and underscores. In CtrlZEndsTheInput the literal is split because a hex escape takes in all the
// hex digits that follow, and c and d are such digits. NulAndLoneCr passes the length 5, since a
// string made from the bare literal would end at its zero byte. ModeBetween shows -R dropping 0xE9
// and 0x7F while the line break stays.
INSTANTIATE_TEST_SUITE_P(
    Modes, Conversion,
    testing::Values(
        ConversionCase{
            "UpperModeLast", {"in.txt", "out.txt", "-U"}, "Hello, World! 123", "HELLO, WORLD! 123"},
        ConversionCase{"UpperModeFirst", {"-U", "in.txt", "out.txt"}, "ab\r\ncd\n", "AB\r\nCD\n"},
        ConversionCase{"ModeBetween", {"in.txt", "-R", "out.txt"}, "caf\xE9\r\n\x7F~", "caf\r\n~"},
        ConversionCase{"Capitalize",
                       {"-C", "in.txt", "out.txt"},
                       "hello world. this is it\r\nsecond LINE? yes",
                       "Hello world. This is it\r\nsecond line? Yes"},
        ConversionCase{"LastModeWins", {"-C", "-U", "in.txt", "out.txt"}, "ab. cd", "AB. CD"},
        ConversionCase{"ExtraLettersIgnored", {"-Ux", "in.txt", "out.txt"}, "ab", "AB"},
        ConversionCase{"CtrlZEndsTheInput",
                       {"in.txt", "out.txt", "-U"},
                       "ab\x1A"
                       "cd",
                       "AB"},
        ConversionCase{"EmptyInput", {"in.txt", "out.txt", "-C"}, "", ""},
        ConversionCase{"NulAndLoneCr",
                       {"in.txt", "out.txt", "-U"},
                       std::string("a\0b\rc", 5),
                       std::string("A\0B\rC", 5)},
        ConversionCase{"ManyBlocks",
                       {"in.txt", "out.txt", "-U"},
                       std::string(1000, 'z'),
                       std::string(1000, 'Z')}),
    [](const auto& param) { return param.param.name; });

// Text over many blocks, with sentences, every kind of line break and bytes
// from 0x80 up, and a 0x1A near its end.
std::string MixedText() {
  // Drawn in random order, the pieces meet in many ways: a full stop with or without a space after
  // it, a lone \r just before a \n, a high byte next to a letter.
  const std::string pieces[] = {"Hello",    "world", "NASA", "e.g.", "3.14", "caf\xC3\xA9",
                                "\xFF\x7F", "?",     "!",    ".",    ",",    " ",
                                "\r\n",     "\n",    "\r",   "\t",   "i"};
  // The standard fixes the numbers mt19937 gives for a seed, and the plain remainder avoids the
  // distributions, whose results differ between libraries. The text is therefore the same on each
  // run and a failure can be repeated.
  std::mt19937 random(5);
  std::string text;
  while (text.size() < 20000) text += pieces[random() % std::size(pieces)];
  // 0x1A ends the input, so the words after it must not reach the output; a program that read on
  // would show them.
  return text + "\x1A" + "after the end";
}

// The three runs share one out.txt, so the second and third also replace the result of the mode
// before.
TEST_F(EndToEnd, ConvertsMixedTextLikeTheByteModelInEveryMode) {
  const std::string text = MixedText();
  Put("in.txt", text);
  for (const char mode : {'C', 'R', 'U'}) {
    const RunResult result = Run({"in.txt", "out.txt", std::string("-") + mode});
    EXPECT_EQ(result.status, 0) << result.error;
    // Compared inside EXPECT_TRUE, so a mismatch prints the mode rather than two texts of some
    // 20000 bytes each.
    EXPECT_TRUE(Get("out.txt") == model::Converted(text, mode)) << "mode " << mode;
  }
}

TEST_F(EndToEnd, EveryPathAfterTheFirstButTheLastIsForgotten) {
  Put("a.txt", "abc");
  const RunResult result = Run({"a.txt", "b.txt", "c.txt", "-R"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(Get("c.txt"), "abc");
  EXPECT_FALSE(Exists(Path("b.txt")));
}

TEST_F(EndToEnd, ExistingOutputIsEmptiedFirst) {
  Put("in.txt", "ab");
  // Much longer than the two bytes written over it: if the file were not cut first, 4998 bytes of
  // q would remain after AB.
  Put("out.txt", std::string(5000, 'q'));
  EXPECT_EQ(Run({"in.txt", "out.txt", "-U"}).status, 0);
  EXPECT_EQ(Get("out.txt"), "AB");
}

struct OutputTimeCase {
  std::string name;
  std::string before;  // what out.txt held
  std::string input;
};

void PrintTo(const OutputTimeCase& c, std::ostream* os) { *os << c.name; }

class ExistingOutput : public EndToEnd, public testing::WithParamInterface<OutputTimeCase> {};

// As the shell's > does: make sees the output as new, even an empty one;
// nothing reads it, so its access time stays.
TEST_P(ExistingOutput, TakesTheRunsModificationTime) {
  const OutputTimeCase& c = GetParam();
  Put("in.txt", c.input);
  Put("out.txt", c.before);
  // The first entry is the access time and the second the modification time. Both lie so far back
  // that a time left untouched cannot pass for one set by the run.
  const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};  // 2001
  ASSERT_EQ(utimensat(AT_FDCWD, Path("out.txt").c_str(), old, 0), 0);
  // The file system's clock, which a faked one (faketime's) does not move.
  Put("before-the-run", "");
  const RunResult result = Run({"in.txt", "out.txt", "-U"});
  EXPECT_EQ(result.status, 0) << result.error;
  struct stat before {
  }, status{};
  ASSERT_EQ(stat(Path("before-the-run").c_str(), &before), 0);
  // Taken before Get reads out.txt below, because that read may itself move the access time.
  ASSERT_EQ(stat(Path("out.txt").c_str(), &status), 0);
  // Both times come from the file system and are compared in whole seconds. Equal is enough, since
  // the marker file and the run often fall within the same second.
  EXPECT_GE(status.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(status.st_atim.tv_sec, old[0].tv_sec);
  EXPECT_EQ(Get("out.txt"), model::Converted(c.input, 'U'));
}

// The cases cross an empty or filled old file with an empty or filled result. EmptyStaysEmpty is
// the strictest: no byte is written and the size does not change, so the new time cannot come as a
// side effect of either.
INSTANTIATE_TEST_SUITE_P(Times, ExistingOutput,
                         testing::Values(OutputTimeCase{"EmptyStaysEmpty", "", ""},
                                         OutputTimeCase{"EmptyFilled", "", "ab"},
                                         OutputTimeCase{"Emptied", "old", ""},
                                         OutputTimeCase{"OneByteEmptied", "x", ""},
                                         OutputTimeCase{"Replaced", "old", "ab"}),
                         [](const auto& param) { return param.param.name; });

TEST_F(EndToEnd, NamesWithSpacesAndEmptyArgumentsPassThrough) {
  Put("in file.txt", "abc");
  // The empty argument stands where the input would, yet the run succeeds: it leaves the input
  // unset, and the next path, "in file.txt", takes that place.
  RunResult result = Run({"", "in file.txt", "out file.txt", "-U"});
  EXPECT_EQ(result.status, 0) << result.error;
  EXPECT_EQ(Get("out file.txt"), "ABC");
  // Here the empty argument comes after out.txt and, as the last path, replaces it. The output
  // name is then empty, which is answered with the usage message, and out.txt is not created.
  result = Run({"in file.txt", "out.txt", "", "-U"});
  EXPECT_EQ(result.output, Usage) << "the empty argument took the output's place";
  EXPECT_FALSE(Exists(Path("out.txt")));
}

// Windows hands over one command line, which the program cuts at bytes 0x01
// to 0x20 where the C runtime would not; elsewhere the byte is part of a name.
TEST_F(EndToEnd, ControlByteInAnArgumentSplitsItOnlyOnWindows) {
  Put("in.txt", "abc");
  // On Windows the second argument falls apart into out.txt and -U, which completes the command
  // line. Elsewhere it stays one path, so no mode is given and the line is rejected. Status 0 fits
  // both, as a rejected command line also ends with 0.
  const RunResult result = Run({"in.txt", "out.txt\x01-U"});
  EXPECT_EQ(result.status, 0) << result.error;
  if (OnWindows()) {
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(Get("out.txt"), "ABC");
  } else {
    EXPECT_EQ(result.output, Usage);
    EXPECT_FALSE(Exists(Path("out.txt\x01-U")));
  }
}

// Windows takes a \\?\ name as it is, so the program itself must turn its
// slashes into backslashes; Wine shows the root as drive Z:.
TEST_F(EndToEnd, SlashesInAnExtendedLengthNameWork) {
  if (!OnWindows())
    GTEST_SKIP() << "Windows names";
  Put("in.txt", "abc");
  // Path returns an absolute name that starts with a slash, so for a directory /tmp/x the program
  // is handed \\?\Z:/tmp/x/in.txt, with both kinds of slash in one name.
  const RunResult result = Run({"\\\\?\\Z:" + Path("in.txt"), "\\\\?\\Z:" + Path("out.txt"), "-U"});
  EXPECT_EQ(result.status, 0) << result.error;
  EXPECT_EQ(Get("out.txt"), "ABC");
}

TEST_F(EndToEnd, RejectedCommandLinesGetTheUsageMessage) {
  Put("in.txt", "abc");
  // Each line lacks the mode or a path, or has an argument that starts with a dash and is no mode:
  // the lower-case -u, the unknown -X, a bare dash, or -out.txt, which is not taken as a file
  // name. A rejected line is not a failure to the program: status 0, the message on standard
  // output, and nothing on standard error.
  const std::vector<std::vector<std::string>> lines = {
      {},
      {"-U", "in.txt"},
      {"-u", "in.txt", "out.txt"},
      {"-X", "in.txt", "out.txt"},
      {"-", "in.txt", "out.txt"},
      {"-U", "in.txt", "-", "out.txt"},
      {"-U", "in.txt", "-out.txt"},
      {"in.txt", "out.txt"},
  };
  for (const auto& line : lines) {
    const RunResult result = Run(line);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, Usage);
    EXPECT_EQ(result.error, "");
    // Checked within the loop, so a file created by one line is noticed at that line as well as at
    // the ones after it.
    EXPECT_FALSE(Exists(Path("out.txt"))) << "argument count " << line.size();
  }
}

TEST_F(EndToEnd, PauseWaitsForOneLine) {
  Put("in.txt", "abc");
  RunOptions options;
  options.arguments = {"in.txt", "out.txt", "-U"};
  options.directory = dir;
  // The test keeps the writing end of the program's standard input, so its read finds neither a
  // line nor the end of input and has to wait.
  options.inputPipe = true;
  const RunningProgram program = StartProgram(options);
  // Long enough for a program that does not pause to have ended. A slow start cannot make the next
  // check fail, since a program that is still starting is running too.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(StillRunning(program)) << "ended before Enter was pressed";
  EXPECT_EQ(write(InputPipe(program), "\n", 1), 1);
  const RunResult result = Finish(program);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(Get("out.txt"), "ABC");
}

TEST_F(EndToEnd, MissingInputIsReportedAndNothingIsCreated) {
  const RunResult result = Run({"missing.txt", "out.txt", "-U"});
  // The two frames are the open in convert.cpp and the call of DoConvert in main.cpp, as the
  // MissingInput case of SourceLines spells out. The input is opened before the output is created,
  // which is why out.txt must be missing afterwards.
  ExpectFailure(result, "EInOutError: File not found", 2);
  EXPECT_FALSE(Exists(Path("out.txt")));
}

struct FailureCase {
  std::string name;
  std::vector<std::string> arguments;
  std::string message;
  // 2 when the failing operation is called from the conversion routine itself, 3 when it is called
  // from a filter, which adds a frame of its own.
  int frames;
  // Has a default, so a case that holds on both systems can leave it out of its braces.
  enum { Everywhere, WindowsOnly, LinuxOnly } where = Everywhere;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class Failure : public EndToEnd, public testing::WithParamInterface<FailureCase> {};

TEST_P(Failure, IsReportedWithItsMessageAndFrames) {
  if (GetParam().where == FailureCase::WindowsOnly && !OnWindows())
    GTEST_SKIP() << "Windows only";
  if (GetParam().where == FailureCase::LinuxOnly && OnWindows())
    GTEST_SKIP() << "Linux only";
  // Every case gets the same set of files and links, whichever of them its arguments name. These
  // 20 bytes are few enough to stay in the output buffer until the file is closed, which
  // FullDeviceAtClose needs.
  const std::string input = "some text. more text";
  Put("in.txt", input);
  Put("big.txt", std::string(5000, 'b'));
  fs::create_directory(Path("sub"));
  // create_symlink stores its first argument as it stands, and a relative target is later resolved
  // from the directory of the link. So only the link's own name goes through Path, and loop points
  // at itself.
  fs::create_symlink("loop", Path("loop"));
  fs::create_symlink("nodir/t.txt", Path("dang"));
  fs::create_symlink("dang", Path("chain"));
  // The target's directory sub/sub does not exist, hence "Invalid filename". Read from the working
  // directory instead, the target would be sub/t.txt, whose directory does exist, and the message
  // would not fit.
  fs::create_symlink("sub/t.txt", Path("sub/inner"));  // sub/sub/t.txt
  fs::create_symlink("missing.txt", Path("gone"));
  fs::create_symlink(Path("missing.txt"), Path("sub/absolute"));
  fs::create_directories(Path("d/inner"));
  fs::create_symlink("inner/missing.txt", Path("d/link"));  // d/inner/missing.txt
  // As long a chain as the system follows: link40 -> ... -> link1 -> nodir/t.txt
  fs::create_symlink("nodir/t.txt", Path("link1"));
  // link2 names link1, and so on up to link40, which names link39. Opening link40 thus follows
  // forty links before it comes to the missing directory.
  for (int i = 2; i <= 40; ++i)
    fs::create_symlink("link" + std::to_string(i - 1), Path("link" + std::to_string(i)));
  ExpectFailure(Run(GetParam().arguments), GetParam().message, GetParam().frames);
  // This matters most for SamePath, where in.txt is also the output: emptying it before the
  // refusal would lose the text.
  EXPECT_EQ(Get("in.txt"), input);
}

// A missing last part gives "File not found", a missing or unusable directory on the way "Invalid
// filename". /dev/full refuses each write for lack of space: the short in.txt is first written at
// the close, two frames deep, while the 5000 bytes of big.txt overflow the buffer inside the
// filter, three frames deep. The LinuxOnly and WindowsOnly cases are skipped at run time and so
// still show up in the list of tests.
INSTANTIATE_TEST_SUITE_P(
    Io, Failure,
    testing::Values(
        FailureCase{"MissingDirectoryForOutput",
                    {"in.txt", "nodir/out.txt", "-U"},
                    "EInOutError: Invalid filename",
                    2},
        FailureCase{"MissingDirectoryForInput",
                    {"nodir/in.txt", "out.txt", "-U"},
                    "EInOutError: Invalid filename",
                    2},
        FailureCase{"SamePath", {"in.txt", "in.txt", "-C"}, "EInOutError: Access denied", 2},
        FailureCase{"InputIsADirectory", {"sub", "out.txt", "-U"}, "EInOutError: Access denied", 2},
        FailureCase{"OutputIsADirectory", {"in.txt", "sub", "-U"}, "EInOutError: Access denied", 2},
        FailureCase{"FileAsADirectory",
                    {"in.txt/x", "out.txt", "-U"},
                    "EInOutError: Invalid filename",
                    2,
                    FailureCase::LinuxOnly},
        FailureCase{"MissingRightUnderTheRoot",
                    {"/no-such-file", "out.txt", "-U"},
                    "EInOutError: File not found",
                    2,
                    FailureCase::LinuxOnly},
        FailureCase{"NameTooLong",
                    {"in.txt", std::string(5000, 'n'), "-U"},
                    "EInOutError: Invalid filename",
                    2},
        FailureCase{
            "FullDeviceAtClose", {"in.txt", "/dev/full", "-U"}, "EInOutError: Disk Full", 2},
        FailureCase{
            "FullDeviceInAFilter", {"big.txt", "/dev/full", "-R"}, "EInOutError: Disk Full", 3},
        FailureCase{"SymbolicLinkLoop",
                    {"loop", "out.txt", "-U"},
                    "EInOutError: Invalid filename",
                    2,
                    FailureCase::LinuxOnly},
        // Windows's code for a name it cannot resolve, above 255, kept whole
        FailureCase{"SymbolicLinkLoopOnWindows",
                    {"loop", "out.txt", "-U"},
                    "EInOutError: Unknown Run-Time error : 1921",
                    2,
                    FailureCase::WindowsOnly},
        // A dangling link gives what the path it names would give.
        FailureCase{"OutputLinkIntoAMissingDirectory",
                    {"in.txt", "dang", "-U"},
                    "EInOutError: Invalid filename",
                    2,
                    FailureCase::LinuxOnly},
        FailureCase{"InputLinkIntoAMissingDirectory",
                    {"dang", "out.txt", "-U"},
                    "EInOutError: Invalid filename",
                    2,
                    FailureCase::LinuxOnly},
        FailureCase{"LinkToALinkIntoAMissingDirectory",
                    {"in.txt", "chain", "-U"},
                    "EInOutError: Invalid filename",
                    2,
                    FailureCase::LinuxOnly},
        FailureCase{"LinkRelativeToItsOwnDirectory",
                    {"in.txt", "sub/inner", "-U"},
                    "EInOutError: Invalid filename",
                    2,
                    FailureCase::LinuxOnly},
        FailureCase{"LongestChainIntoAMissingDirectoryAsInput",
                    {"link40", "out.txt", "-U"},
                    "EInOutError: Invalid filename",
                    2,
                    FailureCase::LinuxOnly},
        FailureCase{"LongestChainIntoAMissingDirectoryAsOutput",
                    {"in.txt", "link40", "-U"},
                    "EInOutError: Invalid filename",
                    2,
                    FailureCase::LinuxOnly},
        FailureCase{"LinkIntoASubdirectoryToAMissingFile",
                    {"d/link", "out.txt", "-U"},
                    "EInOutError: File not found",
                    2},
        FailureCase{
            "LinkToAMissingFile", {"gone", "out.txt", "-U"}, "EInOutError: File not found", 2},
        FailureCase{"AbsoluteLinkToAMissingFile",
                    {"sub/absolute", "out.txt", "-U"},
                    "EInOutError: File not found",
                    2},
        // Linux takes '?' in a name; Windows rejects it with code 123
        FailureCase{"NameWindowsRejects",
                    {"in.txt", "a?b.txt", "-U"},
                    "EInOutError: Unknown Run-Time error : 123",
                    2,
                    FailureCase::WindowsOnly}),
    [](const auto& param) { return param.param.name; });

struct LockingCase {
  std::string name;
  // Otherwise the errno that each flock call of the program fails with.
  int flockError;  // 0: the file system has locks
};

class SameFile : public EndToEnd, public testing::WithParamInterface<LockingCase> {};

// Without locks the run still knows its own input by the file's identity.
TEST_P(SameFile, OnlyTheInputUnderAnotherNameIsRefusedAsOutput) {
  const int flockError = GetParam().flockError;
  if (flockError != 0 && OnWindows())
    GTEST_SKIP() << "locks are Linux's";
  const RunOptions options = flockError != 0 ? FailingCall("flock", flockError) : RunOptions{};
  const std::string input = std::string(700, 'k') + "\r\n";
  Put("in.txt", input);
  // sub has to exist, or sub/../in.txt would not resolve on Linux.
  fs::create_directory(Path("sub"));
  std::vector<std::string> names = {"./in.txt", "sub/../in.txt"};
  if (OnWindows()) {
    names.emplace_back("sub/./../IN.TXT");  // Windows names ignore case
  } else {
    // A hard link shares no part of its name with in.txt and has no target to follow, so comparing
    // paths, even resolved ones, cannot tell that the two are one file.
    fs::create_hard_link(Path("in.txt"), Path("hard.txt"));
    fs::create_symlink("in.txt", Path("soft.txt"));
    names.insert(names.end(), {Path("in.txt"), "hard.txt", "soft.txt"});
  }
  for (const std::string& name : names) {
    ExpectFailure(Run({"in.txt", name, "-U"}, options), "EInOutError: Access denied", 2);
    // Checked after each name: a refusal that came only after the file was emptied would otherwise
    // spoil the input of the next round.
    EXPECT_EQ(Get("in.txt"), input) << name;
  }
  // The counterpart to the refusals: under the same options an output that is a different file
  // must work. Otherwise a program that refused everything whenever flock fails would pass the
  // loop above.
  EXPECT_EQ(Run({"in.txt", "out.txt", "-U"}, options).status, 0);
  EXPECT_EQ(Get("out.txt"), std::string(700, 'K') + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(Locks, SameFile,
                         testing::Values(LockingCase{"Held", 0}, LockingCase{"NoLocks", ENOLCK},
                                         LockingCase{"LocksNotSupported", EOPNOTSUPP}),
                         [](const auto& param) { return param.param.name; });

// Wine shows /dev/null as Z:\dev\null.
TEST_F(EndToEnd, OutputToANullDeviceWorks) {
  Put("in.txt", std::string(1000, 'a'));
  const RunResult result = Run({"in.txt", "/dev/null", "-C"});
  // The null device keeps nothing that could be compared, so only the status tells.
  EXPECT_EQ(result.status, 0) << result.error;
}

struct SourceLinesCase {
  std::string name;
  std::vector<std::string> arguments;
  RunOptions options;
  // Each frame's source line, innermost first: its file and the call on it.
  std::vector<std::pair<std::string, std::string>> calls;
};

void PrintTo(const SourceLinesCase& c, std::ostream* os) { *os << c.name; }

// Gives a case in the value list its options in one expression.
RunOptions StandardOutputTo(const std::string& path) {
  RunOptions options;
  options.outputPath = path;
  return options;
}

class SourceLines : public EndToEnd, public testing::WithParamInterface<SourceLinesCase> {
 protected:
  // "file:line" for each place, by the target's addr2line, as a user reads
  // them. With -i it names, innermost first, the lines of what was inlined
  // at a place: a check inside a stream operation that was compiled into its
  // caller comes first, then the call in the caller, the line sought.
  std::vector<std::string> Resolve(const std::vector<std::string>& places) {
    const char* tool = std::getenv("TEXTCONV_ADDR2LINE");
    // -a prints each address on a line of its own before its source lines, which is how the loop
    // below tells where one place ends and the next begins. -s drops the directories, so that a
    // line starts with the bare file name.
    std::string command = std::string(tool != nullptr ? tool : "addr2line") + " -a -i -s -e '" +
                          std::getenv("TEXTCONV_EXE") + "'";
    for (const std::string& place : places) command += " 0x" + place;
    const std::string listing = Path("lines.txt");
    EXPECT_EQ(system((command + " > '" + listing + "'").c_str()), 0) << command;
    std::vector<std::string> lines;
    std::istringstream text(ReadFile(listing));
    // Starts as true so that a line printed before the first address is passed over; lines.back()
    // on the empty vector would be undefined.
    bool found = true;
    for (std::string line; std::getline(text, line);) {
      // Takes for each address the first line outside the textio files. If an address is followed
      // by textio.h:90, convert.cpp:40 and main.cpp:20, the entry becomes convert.cpp:40 and the
      // rest is ignored. An address with nothing but textio lines keeps its empty entry, so later
      // places do not shift and the comparison of file names fails for that frame.
      if (line.starts_with("0x")) {
        lines.emplace_back();
        found = false;
      } else if (!found && !line.starts_with("textio.")) {
        lines.back() = line;
        found = true;
      }
    }
    return lines;
  }

  // addr2line finds the lines in the program's own debug information or,
  // for a stripped program such as the Debian package's, in the debug file
  // that its build ID names under /usr/lib/debug, which the debug symbols'
  // package installs. Empty where it can, otherwise why it cannot.
  std::string MissingDebugInformation(const std::string& program) {
    const std::string listing = Path("sections.txt");
    // -S lists the sections and -n the notes, which hold the build ID; -W keeps each section on
    // one line.
    const std::string command = "readelf -S -n -W '" + program + "' > '" + listing + "'";
    EXPECT_EQ(system(command.c_str()), 0) << command;
    const std::string sections = ReadFile(listing);
    // The spaces on both sides match the whole section name and not a longer one that contains it.
    if (sections.find(" .debug_info ") != std::string::npos)
      return "";
    const std::string label = "Build ID: ";
    const std::size_t id = sections.find(label);
    if (id == std::string::npos)
      return program + " is stripped and has no build ID to find its debug file by";
    const std::size_t start = id + label.size();
    const std::string hex = sections.substr(start, sections.find('\n', start) - start);
    // The first two digits of the ID name the directory and the rest the file: abcdef12 gives
    // ab/cdef12.debug.
    const std::string file =
        "/usr/lib/debug/.build-id/" + hex.substr(0, 2) + "/" + hex.substr(2) + ".debug";
    if (fs::exists(file))
      return "";
    return program + " is stripped and its debug file " + file +
           " is not installed (Debian's textconv-dbgsym has it)";
  }
};

// Lines count from 1: the loop reads `number` lines and returns the last one. For 0, which atoi
// makes of the "?" that addr2line prints for an unknown line, the result is empty and no call is
// found in it.
std::string SourceLine(const std::string& file, int number) {
  std::istringstream text(ReadFile(std::string(TEXTCONV_SOURCE_DIR) + "/" + file));
  std::string line;
  for (int i = 0; i < number && std::getline(text, line); ++i) {
  }
  return line;
}

// The entry point that an ELF program's header gives, an address as the
// file has it, read in the file's own word size and byte order.
unsigned long long EntryPoint(const std::string& path) {
  // The entry address starts at byte 24 in both ELF classes and takes up to 8 bytes, so 32 bytes
  // hold all that is read here.
  const std::string header = ReadFile(path).substr(0, 32);
  const bool wide = header[4] == 2;       // ELFCLASS64
  const bool bigEndian = header[5] == 2;  // ELFDATA2MSB
  const int size = wide ? 8 : 4;
  unsigned long long entry = 0;
  // Goes from the most significant byte down, whichever end of the field it is at. In a
  // little-endian 32-bit file with the bytes 00 10 40 00, i = 0 reads byte 27 and i = 3 byte 24,
  // which builds up to 0x00401000.
  for (int i = 0; i < size; ++i) {
    // char may be signed; without the cast a byte from 0x80 up would be extended with ones and
    // overwrite the higher digits.
    const auto byte = static_cast<unsigned char>(
        header[static_cast<std::size_t>(24 + (bigEndian ? i : size - 1 - i))]);  // e_entry
    entry = entry << 8 | byte;
  }
  return entry;
}

// The Windows build is loaded at its own base, so its places are the
// program's addresses. On Linux they are addresses as the program's file
// has them, wherever it was loaded: near its entry point, a program file's
// size away at most, whether it is position-independent or not.
TEST_F(EndToEnd, ReportPlacesAreThePrograms) {
  const Report report = ParseReport(Run({"missing.txt", "out.txt", "-U"}).error);
  // A report that does not parse may hold no places, and the loop below would then pass without
  // checking a thing.
  ASSERT_TRUE(report.wellFormed);
  const std::string program = std::getenv("TEXTCONV_EXE");
  const auto fileSize = fs::file_size(program);
  const unsigned long long entry = OnWindows() ? 0 : EntryPoint(program);
  for (const std::string& place : report.places) {
    const unsigned long long address = std::stoull(place, nullptr, 16);
    // The prefix 004 stands for 00400000 to 004FFFFF. In the other branch the smaller address is
    // taken from the larger, since an unsigned difference the other way round would wrap to a huge
    // number.
    if (OnWindows())
      EXPECT_TRUE(place.starts_with("004")) << place;
    else
      EXPECT_LT(address > entry ? address - entry : entry - address, fileSize)
          << place << ", entry point " << std::hex << entry;
  }
}

TEST_P(SourceLines, EveryPlaceIsTheLineOfItsCall) {
  if (OnWindows())
    GTEST_SKIP() << "the Linux build's report";
  if (const std::string missing = MissingDebugInformation(std::getenv("TEXTCONV_EXE"));
      !missing.empty())
    GTEST_SKIP() << "no source lines to read: " << missing;
  const SourceLinesCase& c = GetParam();
  // Long enough that the filter has to write out a full buffer before it is done, so a failing
  // write shows up inside it and not at the close.
  Put("in.txt", std::string(5000, 'x'));
  const Report report = ParseReport(Run(c.arguments, c.options).error);
  // Stops the test here because everything below indexes the places and the calls side by side. As
  // each case lists at least one call, it also ensures that places has an entry to skip.
  ASSERT_EQ(report.frames, static_cast<int>(c.calls.size()));
  // The first place belongs to the report's opening line and repeats that of the innermost frame,
  // so it is left out.
  const std::vector<std::string> frames(report.places.begin() + 1, report.places.end());
  const std::vector<std::string> lines = Resolve(frames);
  ASSERT_EQ(lines.size(), c.calls.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto& [file, call] = c.calls[i];
    const std::size_t colon = lines[i].find(':');
    ASSERT_EQ(lines[i].substr(0, colon), file) << "frame " << i << ": " << lines[i];
    // The line is checked by its text and not its number, so editing above a call in the sources
    // does not break a case; rewording the call itself does.
    const std::string source = SourceLine(file, std::atoi(lines[i].c_str() + colon + 1));
    EXPECT_NE(source.find(call), std::string::npos) << "frame " << i << ": " << source;
  }
}

// in.txt is given to FailingCall just as the program's argument spells it, since the failure
// applies to the file opened under that path. UsageToAFullDevice has a single frame because the
// usage message is written straight from main.cpp.
INSTANTIATE_TEST_SUITE_P(Report, SourceLines,
                         testing::Values(SourceLinesCase{"MissingInput",
                                                         {"missing.txt", "out.txt", "-U"},
                                                         {},
                                                         {{"convert.cpp", "FileIn.OpenRead()"},
                                                          {"main.cpp", "DoConvert("}}},
                                         SourceLinesCase{"FailedReadInAFilter",
                                                         {"in.txt", "out.txt", "-U"},
                                                         FailingCall("read", EIO, "in.txt"),
                                                         {{"convert.cpp", "FileIn.ReadBuffered()"},
                                                          {"convert.cpp", "ConvUpper()"},
                                                          {"main.cpp", "DoConvert("}}},
                                         SourceLinesCase{"FailedWriteInAFilter",
                                                         {"in.txt", "/dev/full", "-R"},
                                                         {},
                                                         {{"convert.cpp", "FileOut.WriteRoom()"},
                                                          {"convert.cpp", "ConvSymbols()"},
                                                          {"main.cpp", "DoConvert("}}},
                                         SourceLinesCase{"UsageToAFullDevice",
                                                         {"in.txt"},
                                                         StandardOutputTo("/dev/full"),
                                                         {{"main.cpp", "StdOut.WriteString("}}}),
                         [](const auto& param) { return param.param.name; });

// Holds one end of a FIFO so that a run blocks on it with its files open.
// A run that reads input and blocks on creating its output, the FIFO "pipe".
RunningProgram StartBlockedReader(const std::string& dir, const std::string& input) {
  // Opening a FIFO for writing waits until someone has it open for reading, so the run stops there
  // with its input already held. The caller must have made the FIFO first; without it the run
  // would create an ordinary file called pipe and end at once.
  RunOptions options;
  options.arguments = {input, "pipe", "-U"};
  options.directory = dir;
  return StartProgram(options);
}

TEST_F(EndToEnd, TwoRunsCannotWriteWhatTheOtherIsReading) {
  if (OnWindows())
    GTEST_SKIP() << "the Windows build has its own test of sharing";
  Put("a.txt", "first");
  Put("b.txt", "second");
  Fifo fifo(Path("pipe"));
  const RunningProgram first = StartBlockedReader(dir, "a.txt");
  // Without this wait the second run could come first and overwrite a.txt unopposed. A failure is
  // only recorded, not fatal, so that the test still goes on to release and finish the first run.
  EXPECT_TRUE(WaitUntil([&] { return HoldsFlock(Path("a.txt"), "READ"); }))
      << "the first run never held its input";
  ExpectFailure(Run({"b.txt", "a.txt", "-U"}), "EInOutError: Access denied", 2);
  EXPECT_EQ(Get("a.txt"), "first");
  // Gives the blocked run its reader, and it goes on from there. Being non-blocking, the open does
  // not itself wait for a writer.
  fifo.OpenForReading();
  EXPECT_EQ(Finish(first).status, 0);
  // Drained after Finish, when no writer is left, so reading stops at the end of the data and not
  // at a moment when none has come yet. The text waits in the FIFO because the test holds the
  // reading end; it must fit there, or the run would block and Finish would not return.
  EXPECT_EQ(fifo.Drain(), "FIRST");
}

TEST_F(EndToEnd, TwoRunsCannotReadWhatTheOtherIsWriting) {
  if (OnWindows())
    GTEST_SKIP() << "the Windows build has its own test of sharing";
  Put("c.txt", "keep");
  // The first run has created b.txt and blocks reading its input, a FIFO.
  Fifo fifo(Path("pipe"));
  // With the test as a writer the run can open the FIFO, and its read waits instead of finding the
  // end of the input. It must be done before the run starts, whose open would otherwise block
  // before it gets to its output.
  fifo.OpenBothWays();
  RunOptions options;
  options.arguments = {"pipe", "b.txt", "-U"};
  options.directory = dir;
  const RunningProgram first = StartProgram(options);
  EXPECT_TRUE(WaitUntil([&] { return HoldsFlock(Path("b.txt"), "WRITE"); }))
      << "the first run never held its output";
  ExpectFailure(Run({"b.txt", "c.txt", "-U"}), "EInOutError: Access denied", 2);
  // The second run is refused at its input, b.txt, so it must not have emptied its own output.
  EXPECT_EQ(Get("c.txt"), "keep");
  // Closes the only writing end, so the waiting read finds the end of input and the run ends
  // normally with nothing to convert. The fixture opens the FIFO close-on-exec; a copy inherited
  // by the program would keep its own input open for good.
  fifo.Release();
  EXPECT_EQ(Finish(first).status, 0);
}

TEST_F(EndToEnd, TwoRunsCanReadTheSameInputAtOnce) {
  if (OnWindows())
    GTEST_SKIP() << "the Windows build has its own test of sharing";
  Put("a.txt", "shared");
  Fifo fifo(Path("pipe"));
  const RunningProgram first = StartBlockedReader(dir, "a.txt");
  EXPECT_TRUE(WaitUntil([&] { return HoldsFlock(Path("a.txt"), "READ"); }))
      << "the first run never held its input";
  // Runs while the first still holds a.txt, so it succeeds only if the two locks are shared ones.
  const RunResult second = Run({"a.txt", "out.txt", "-U"});
  EXPECT_EQ(second.status, 0) << second.error;
  EXPECT_EQ(Get("out.txt"), "SHARED");
  fifo.OpenForReading();
  EXPECT_EQ(Finish(first).status, 0);
  EXPECT_EQ(fifo.Drain(), "SHARED");
}

struct StreamCase {
  std::string name;
  std::vector<std::string> arguments;
  // Closed before the program starts, so it begins without these descriptors.
  bool closeInput, closeOutput, closeError;
  std::string outputPath;
  std::string message;      // empty: the report is nowhere to be seen
  bool readerGone = false;  // standard output is a pipe that nobody reads
  bool inputWriteOnly = false;
};

void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

class StandardStreams : public EndToEnd, public testing::WithParamInterface<StreamCase> {};

TEST_P(StandardStreams, FailInTheMainRoutine) {
  const StreamCase& c = GetParam();
  // Of the cases below only UsageToFullOutput sets none of these flags, and it runs on Windows
  // too.
  if (OnWindows() &&
      (c.closeInput || c.closeOutput || c.closeError || c.readerGone || c.inputWriteOnly))
    GTEST_SKIP() << "closed descriptors are Linux's";
  if ((c.closeInput || c.closeOutput || c.closeError) && !ClosedStreamsStayClosed())
    GTEST_SKIP() << kPreloadTakesClosedStreams;
  Put("in.txt", std::string(300, 'x'));
  RunOptions options;
  options.closeInput = c.closeInput;
  options.closeOutput = c.closeOutput;
  options.closeError = c.closeError;
  options.outputPath = c.outputPath;
  options.outputReaderGone = c.readerGone;
  options.inputWriteOnly = c.inputWriteOnly;
  const RunResult result = Run(c.arguments, options);
  // With standard error closed there is no report to parse, so the status alone must tell of the
  // failure.
  if (c.message.empty()) {
    EXPECT_EQ(result.status, 217);
    EXPECT_EQ(result.error, "");
  } else {
    // One frame, as these operations on the standard streams are called from the main routine and
    // not from within DoConvert.
    ExpectFailure(result, c.message, 1);
  }
  // Three arguments make a full conversion, which is over before the pause fails, so its output
  // must be complete. A newly opened file takes the lowest free descriptor; with standard error
  // closed, out.txt could get number 2 and collect the report.
  if (c.arguments.size() == 3) {
    EXPECT_EQ(Get("out.txt"), std::string(300, 'X')) << "no report or message in the output";
  }
}

// The three flags stand for input, output and error in that order; the last two fields, for the
// missing reader and the write-only input, are left out where they are false. A pipe without a
// reader is reported as "Disk Full", just like the full device. In the cases with three arguments
// the conversion succeeds and the failure comes from waiting for Enter.
INSTANTIATE_TEST_SUITE_P(
    Closed, StandardStreams,
    testing::Values(
        StreamCase{
            "UsageToClosedOutput", {}, false, true, false, "", "EInOutError: Invalid file handle"},
        StreamCase{
            "UsageToFullOutput", {}, false, false, false, "/dev/full", "EInOutError: Disk Full"},
        StreamCase{"UsageToPipeWithoutReader",
                   {},
                   false,
                   false,
                   false,
                   "",
                   "EInOutError: Disk Full",
                   true},
        StreamCase{"PauseOnClosedInput",
                   {"in.txt", "out.txt", "-U"},
                   true,
                   false,
                   false,
                   "",
                   "EInOutError: Invalid file handle"},
        StreamCase{"PauseOnWriteOnlyInput",
                   {"in.txt", "out.txt", "-U"},
                   false,
                   false,
                   false,
                   "",
                   "EInOutError: Invalid file handle",
                   false,
                   true},
        StreamCase{"ReportToClosedError", {"in.txt", "out.txt", "-U"}, true, false, true, "", ""},
        StreamCase{"AllClosed", {"in.txt", "out.txt", "-U"}, true, true, true, "", ""}),
    [](const auto& param) { return param.param.name; });

TEST_F(EndToEnd, SuccessfulRunWithClosedOutputPrintsNothingAndSucceeds) {
  if (OnWindows())
    GTEST_SKIP() << "closed descriptors are Linux's";
  if (!ClosedStreamsStayClosed())
    GTEST_SKIP() << kPreloadTakesClosedStreams;
  Put("in.txt", "abc");
  RunOptions options;
  options.closeOutput = true;
  // A successful run writes nothing to standard output, so its being closed does no harm; the
  // usage message on a closed output, by contrast, fails with status 217.
  EXPECT_EQ(Run({"in.txt", "out.txt", "-U"}, options).status, 0);
  EXPECT_EQ(Get("out.txt"), "ABC");
}

struct NamedStreamCase {
  std::string name;
  bool closeOutput, closeError;
  std::string outputName;
};

void PrintTo(const NamedStreamCase& c, std::ostream* os) { *os << c.name; }

class ClosedStreamNamedAsOutput : public EndToEnd,
                                  public testing::WithParamInterface<NamedStreamCase> {};

// The descriptor of a closed standard stream is held by a placeholder, so the
// name reaches that and never the input, which would be refused as its own output.
TEST_P(ClosedStreamNamedAsOutput, ConvertsIntoThePlaceholder) {
  if (OnWindows())
    GTEST_SKIP() << "closed descriptors are Linux's";
  if (!ClosedStreamsStayClosed())
    GTEST_SKIP() << kPreloadTakesClosedStreams;
  const NamedStreamCase& c = GetParam();
  Put("in.txt", "abc");
  RunOptions options;
  // /dev/stdout leads to whatever the process has at descriptor 1. Were that number free, in.txt,
  // opened first, could take it, and the output name would lead back to the input.
  options.closeOutput = c.closeOutput;
  options.closeError = c.closeError;
  const RunResult result = Run({"in.txt", c.outputName, "-U"}, options);
  EXPECT_EQ(result.status, 0) << result.error;
  EXPECT_EQ(result.error, "");
  // What was converted went to the placeholder and is not looked at; what counts is that the input
  // was neither refused nor overwritten.
  EXPECT_EQ(Get("in.txt"), "abc");
}

INSTANTIATE_TEST_SUITE_P(
    Closed, ClosedStreamNamedAsOutput,
    testing::Values(NamedStreamCase{"StandardOutput", true, false, "/dev/stdout"},
                    NamedStreamCase{"StandardError", false, true, "/dev/stderr"}),
    [](const auto& param) { return param.param.name; });

class NewOutput : public EndToEnd, public testing::WithParamInterface<int> {};

TEST_P(NewOutput, TakesItsModeFromTheUmask) {
  if (OnWindows())
    GTEST_SKIP() << "file modes are Linux's";
  Put("in.txt", "abc");
  RunOptions options;
  // Set for the program through its options, which leaves the umask of the tests alone.
  options.fileCreationMask = GetParam();
  ASSERT_EQ(Run({"in.txt", "out.txt", "-U"}, options).status, 0);
  struct stat status {};
  ASSERT_EQ(stat(Path("out.txt").c_str(), &status), 0);
  // 07777 takes off the file type bits that st_mode also holds. A new file asks for 0666 and loses
  // the bits of the mask: with 027 that leaves 0640, with 077 it leaves 0600.
  EXPECT_EQ(status.st_mode & 07777, 0666 & ~GetParam());
}

INSTANTIATE_TEST_SUITE_P(Umask, NewOutput, testing::Values(0, 022, 027, 077),
                         [](const auto& param) {
                           // Written in octal to match the values above: 022 gives Mask022 and 0
                           // gives Mask00.
                           std::ostringstream name;
                           name << "Mask0" << std::oct << param.param;
                           return name.str();
                         });

}  // namespace

namespace {

// Windows keeps other processes to the sharing mode a file was opened with.
class WindowsSharing : public EndToEnd {
 protected:
  void SetUp() override {
    // Comes before the skip because TearDown runs for a skipped test too and removes dir.
    EndToEnd::SetUp();
    if (!OnWindows())
      GTEST_SKIP() << "a Windows helper holds the file";
  }

  // Runs hold_file until it has the file open; Finish releases it.
  RunningProgram Hold(const std::string& how, const std::string& name) {
    RunOptions options;
    options.program = std::getenv("TEXTCONV_HOLD_FILE");
    options.arguments = {how, name};
    options.directory = dir;
    // Leaves the helper waiting on its standard input, so that it keeps the file until Finish is
    // called on it.
    options.inputPipe = true;
    RunningProgram holder = StartProgram(options);
    // The helper's own word "held" in its output marks the moment the file is open; a run started
    // earlier could get to the file first. As a failure here is not fatal, the holder is still
    // returned and the test can finish it.
    EXPECT_TRUE(WaitUntil([&] { return ReadFile(holder.outputFile).starts_with("held"); }));
    return holder;
  }
};

TEST_F(WindowsSharing, FileHeldForWritingCannotBeRead) {
  Put("held.txt", "data");
  const RunningProgram holder = Hold("write", "held.txt");
  ExpectFailure(Run({"held.txt", "out.txt", "-U"}), "EInOutError: Access denied", 2);
  // The input is opened first, so its refusal leaves no output behind.
  EXPECT_FALSE(Exists(Path("out.txt")));
  EXPECT_EQ(Finish(holder).status, 0);
}

TEST_F(WindowsSharing, FileHeldForReadingCannotBeCreatedOver) {
  Put("in.txt", "new");
  Put("held.txt", "data");
  const RunningProgram holder = Hold("read", "held.txt");
  ExpectFailure(Run({"in.txt", "held.txt", "-U"}), "EInOutError: Access denied", 2);
  // The refusal must come before the file is cut, so the old content is still whole.
  EXPECT_EQ(Get("held.txt"), "data");
  EXPECT_EQ(Finish(holder).status, 0);
}

TEST_F(WindowsSharing, FileHeldForReadingCanStillBeRead) {
  Put("held.txt", "data");
  const RunningProgram holder = Hold("read", "held.txt");
  // Runs while the holder still has the file open, the Windows counterpart of
  // TwoRunsCanReadTheSameInputAtOnce.
  EXPECT_EQ(Run({"held.txt", "out.txt", "-U"}).status, 0);
  EXPECT_EQ(Get("out.txt"), "DATA");
  EXPECT_EQ(Finish(holder).status, 0);
}

}  // namespace

// Linux files of every kind a user may name: pipes reached twice, outputs
// that others own, standard streams left non-blocking, calls that a
// signal interrupts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "byte_model.h"
#include "e2e_fixture.h"

namespace {

namespace fs = std::filesystem;

class FileKinds : public EndToEnd {
 protected:
  void SetUp() override {
    EndToEnd::SetUp();
    if (OnWindows())
      GTEST_SKIP() << "Linux's own kinds of file";
  }
};

// A run that is still going after the fixture's patience is ended, and fails
// the test with what it was waiting for.
RunResult FinishWithin(const RunningProgram& program, const std::string& waitingFor) {
  if (!WaitUntil([&] { return !StillRunning(program); })) {
    kill(program.pid, SIGKILL);
    ADD_FAILURE() << "the run did not end: " << waitingFor;
  }
  return Finish(program);
}

void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(300)); }

// Everything up to the writers' end, or what came within thirty seconds.
std::string DrainWithin(int fd) {
  std::string text;
  char buffer[4096];
  for (pollfd ready{fd, POLLIN, 0}; poll(&ready, 1, 30000) > 0;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0)
      break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

struct FifoCase {
  std::string name;
  std::string output;  // the input is always "fifo"
  bool fifoAsStandardInput = false;
};

void PrintTo(const FifoCase& c, std::ostream* os) { *os << c.name; }

class FifoTwice : public FileKinds, public testing::WithParamInterface<FifoCase> {};

// A run that writes the FIFO it reads would wait for ever on itself.
TEST_P(FifoTwice, IsRefusedUnderAnyOfItsNames) {
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
  fs::create_symlink("fifo", Path("fifo-link"));
  fs::create_hard_link(Path("fifo"), Path("fifo-hard"));
  RunOptions options;
  options.arguments = {"fifo", GetParam().output, "-U"};
  options.directory = dir;
  // Read and written: a FIFO held so is no reader the writer below could
  // meet before the program's own.
  const int both =
      GetParam().fifoAsStandardInput ? open(Path("fifo").c_str(), O_RDWR | O_CLOEXEC) : -1;
  if (both >= 0)
    options.streams = {{both, 0}};
  const RunningProgram program = StartProgram(options);
  if (both >= 0)
    close(both);
  // The input is opened once a writer comes: this one, as soon as it can. A
  // run that holds the FIFO as its standard input needs none, and may have
  // ended before; then there is no reader left for this writer to meet.
  int writer = -1;
  WaitUntil([&] {
    writer = open(Path("fifo").c_str(), O_WRONLY | O_NONBLOCK);
    return writer >= 0 || !StillRunning(program);
  });
  if (writer >= 0) {
    // The program may have refused the run and closed its end already: the
    // write then fails, without the signal that would end the test.
    const auto previous = signal(SIGPIPE, SIG_IGN);
    const ssize_t written = write(writer, "abc", 3);
    const int error = errno;
    signal(SIGPIPE, previous);
    EXPECT_TRUE(written == 3 || error == EPIPE) << std::strerror(error);
    close(writer);
  }
  ExpectFailure(FinishWithin(program, "the FIFO named twice"), "EInOutError: Access denied", 2);
}

INSTANTIATE_TEST_SUITE_P(Names, FifoTwice,
                         testing::Values(FifoCase{"SameName", "fifo"},
                                         FifoCase{"SymbolicLink", "fifo-link"},
                                         FifoCase{"HardLink", "fifo-hard"},
                                         FifoCase{"DescriptorName", "/dev/fd/0", true}),
                         [](const auto& param) { return param.param.name; });

TEST_F(FileKinds, OnePipeAsBothStandardStreamsIsRefused) {
  int ends[2] = {-1, -1};
  ASSERT_EQ(pipe(ends), 0);
  RunOptions options;
  options.arguments = {"/dev/stdin", "/dev/stdout", "-U"};
  options.directory = dir;
  options.streams = {{ends[0], 0}, {ends[1], 1}};
  const RunningProgram program = StartProgram(options);
  close(ends[0]);
  close(ends[1]);
  ExpectFailure(FinishWithin(program, "one pipe read and written"), "EInOutError: Access denied",
                2);
}

TEST_F(FileKinds, FifoAsTheOutputAloneIsWritten) {
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
  Put("in.txt", "abc");
  const int reader = open(Path("fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  // The assertion leaves only when there is no descriptor to close.
  // cppcheck-suppress resourceLeak
  ASSERT_GE(reader, 0);
  RunOptions options;
  options.arguments = {"in.txt", "fifo", "-U"};
  options.directory = dir;
  const RunResult result = FinishWithin(StartProgram(options), "a FIFO with a reader");
  EXPECT_EQ(result.status, 0) << result.error;
  EXPECT_EQ(DrainWithin(reader), "ABC");
  close(reader);
}

struct SharedOutputCase {
  std::string name;
  mode_t mode;
  bool groupOfTheUser;  // the file's group is one of the user's
  std::string content;
  std::string input = "hello";
};

void PrintTo(const SharedOutputCase& c, std::ostream* os) { *os << c.name; }

class SharedOutput : public FileKinds, public testing::WithParamInterface<SharedOutputCase> {};

constexpr uid_t Nobody = 65534;
constexpr gid_t NoGroup = 65534;

// The program's folders may be closed to other users.
bool NobodyMayRun(const char* program) {
  const pid_t child = fork();
  if (child == 0)
    _exit(setgid(NoGroup) == 0 && setuid(Nobody) == 0 && access(program, X_OK) == 0 ? 0 : 1);
  int status = 1;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// Another user's file that the user may write is emptied and written, as
// the shell's > would do it, and takes the run's time.
TEST_P(SharedOutput, IsConvertedIntoWithTheRunsTime) {
  const char* program = std::getenv("TEXTCONV_EXE");
  if (geteuid() != 0 || program == nullptr || !NobodyMayRun(program))
    GTEST_SKIP() << "needs root, to own the file, and a program that user nobody may run";
  const SharedOutputCase& c = GetParam();
  constexpr gid_t SharedGroup = 4242;
  fs::permissions(dir, fs::perms(0755));
  Put("in.txt", c.input);
  Put("out.txt", c.content);
  ASSERT_EQ(chown(Path("out.txt").c_str(), 0, c.groupOfTheUser ? SharedGroup : 0), 0);
  ASSERT_EQ(chmod(Path("out.txt").c_str(), c.mode), 0);
  const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, Path("out.txt").c_str(), old, 0), 0);

  RunOptions options;
  options.switchUser = true;
  options.user = Nobody;
  options.group = NoGroup;
  if (c.groupOfTheUser)
    options.groups = {SharedGroup};
  const RunResult result = Run({"in.txt", "out.txt", "-U"}, options);
  EXPECT_EQ(result.status, 0) << result.error;
  EXPECT_EQ(Get("out.txt"), model::Converted(c.input, 'U'));
  struct stat status {};
  ASSERT_EQ(stat(Path("out.txt").c_str(), &status), 0);
  EXPECT_GT(status.st_mtim.tv_sec, old[1].tv_sec) << "the run's modification time";
}

INSTANTIATE_TEST_SUITE_P(
    Modes, SharedOutput,
    testing::Values(SharedOutputCase{"EmptyAndWritableByAll", 0666, false, ""},
                    SharedOutputCase{"EmptyAndWritableByItsGroup", 0660, true, ""},
                    SharedOutputCase{"HoldingAByteAndWritableByAll", 0666, false, "x"},
                    // Nothing is written: only the time says the run made it anew.
                    SharedOutputCase{"EmptyAndWritableByItsGroupFromAnEmptyInput", 0660, true, "",
                                     ""}),
    [](const auto& param) { return param.param.name; });

// A pipe of the test's own, made non-blocking, with no room left in it.
struct FullPipe {
  int ends[2] = {-1, -1};
  std::string filler;

  FullPipe() {
    if (pipe(ends) != 0)
      return;
    fcntl(ends[1], F_SETPIPE_SZ, 4096);
    fcntl(ends[1], F_SETFL, O_NONBLOCK);
    const std::string block(512, 'f');
    while (write(ends[1], block.data(), block.size()) > 0) filler += block;
  }
  ~FullPipe() {
    for (const int end : ends)
      if (end >= 0)
        close(end);
  }
  FullPipe(const FullPipe&) = delete;
  FullPipe& operator=(const FullPipe&) = delete;

  // What the program wrote, once the test has let go of its writing end.
  std::string DrainAfter() {
    close(ends[1]);
    ends[1] = -1;
    const std::string text = DrainWithin(ends[0]);
    return text.starts_with(filler) ? text.substr(filler.size()) : "(the filler was lost) " + text;
  }
};

struct FullStreamCase {
  std::string name;
  std::vector<std::string> arguments;
  int stream;  // 1 or 2
  std::string written;
  int status;
};

void PrintTo(const FullStreamCase& c, std::ostream* os) { *os << c.name; }

class FullStream : public FileKinds, public testing::WithParamInterface<FullStreamCase> {};

// A standard stream that its caller left non-blocking, full for a while, is
// waited for: what the program has to say arrives whole.
TEST_P(FullStream, IsWaitedForUntilItTakesEverything) {
  const FullStreamCase& c = GetParam();
  Put("in.txt", "abc");
  FullPipe full;
  ASSERT_FALSE(full.filler.empty());
  RunOptions options;
  options.arguments = c.arguments;
  options.directory = dir;
  options.streams = {{full.ends[1], c.stream}};
  const RunningProgram program = StartProgram(options);
  Pause();  // the program has met the full pipe by now
  const std::string written = full.DrainAfter();
  const RunResult result = FinishWithin(program, "a full pipe");
  EXPECT_EQ(result.status, c.status) << written;
  if (c.stream == 2)
    EXPECT_EQ(ParseReport(written).message, c.written) << written;
  else
    EXPECT_EQ(written, c.written);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, FullStream,
    testing::Values(FullStreamCase{"UsageMessage", {}, 1, "Missing or wrong parameters\r\n", 0},
                    FullStreamCase{
                        "OutputNamedStandardOutput", {"in.txt", "/dev/stdout", "-U"}, 1, "ABC", 0},
                    FullStreamCase{"FailureReport",
                                   {"missing.txt", "out.txt", "-U"},
                                   2,
                                   "EInOutError: File not found",
                                   217}),
    [](const auto& param) { return param.param.name; });

class PartWritten : public FileKinds, public testing::WithParamInterface<FullStreamCase> {};

// A standard stream left non-blocking that takes only part of a write, as a
// terminal or a socket with little room does, gets the rest, and only the
// rest, once it has room again.
TEST_P(PartWritten, IsFollowedByTheRest) {
  const FullStreamCase& c = GetParam();
  int ends[2] = {-1, -1};
  ASSERT_EQ(pipe(ends), 0);
  fcntl(ends[1], F_SETFL, O_NONBLOCK);
  RunOptions options = FailingCall("short", 0);
  options.environment.insert(options.environment.end(), {"FAIL_FD=" + std::to_string(c.stream),
                                                         "FAIL_SHORT=5", "FAIL_COUNT=1"});
  options.arguments = c.arguments;
  options.directory = dir;
  options.streams = {{ends[1], c.stream}};
  const RunningProgram program = StartProgram(options);
  close(ends[1]);
  const std::string written = DrainWithin(ends[0]);
  close(ends[0]);
  const RunResult result = FinishWithin(program, "the rest of a short write");
  EXPECT_EQ(result.status, c.status) << written;
  if (c.stream == 2)
    EXPECT_EQ(ParseReport(written).message, c.written) << written;
  else
    EXPECT_EQ(written, c.written);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, PartWritten,
    testing::Values(FullStreamCase{"UsageMessage", {}, 1, "Missing or wrong parameters\r\n", 0},
                    FullStreamCase{"FailureReport",
                                   {"missing.txt", "out.txt", "-U"},
                                   2,
                                   "EInOutError: File not found",
                                   217}),
    [](const auto& param) { return param.param.name; });

struct EmptyInputCase {
  std::string name;
  std::string inputName;
  std::string fed;
  bool afterTheConversion;       // fed once the output is there
  bool writerStays = false;      // the run must end before the writer goes
  bool pollInterrupted = false;  // by a signal, once
};

void PrintTo(const EmptyInputCase& c, std::ostream* os) { *os << c.name; }

class EmptyInput : public FileKinds, public testing::WithParamInterface<EmptyInputCase> {};

// Standard input left non-blocking is waited for while it is empty: by the
// pause, and by a conversion that reads it by name.
TEST_P(EmptyInput, IsWaitedForUntilItsBytesCome) {
  const EmptyInputCase& c = GetParam();
  Put("in.txt", "abc");
  int ends[2] = {-1, -1};
  ASSERT_EQ(pipe(ends), 0);
  fcntl(ends[0], F_SETFL, O_NONBLOCK);
  RunOptions options = c.pollInterrupted ? FailingCall("poll", EINTR) : RunOptions();
  if (c.pollInterrupted)
    options.environment.emplace_back("FAIL_COUNT=1");
  options.arguments = {c.inputName, "out.txt", "-U"};
  options.directory = dir;
  options.streams = {{ends[0], 0}};
  const RunningProgram program = StartProgram(options);
  close(ends[0]);
  if (c.afterTheConversion) {
    EXPECT_TRUE(WaitUntil([&] { return Get("out.txt") == "ABC"; }));
  }
  Pause();
  EXPECT_EQ(write(ends[1], c.fed.data(), c.fed.size()), static_cast<ssize_t>(c.fed.size()));
  if (!c.writerStays)
    close(ends[1]);
  const RunResult result = FinishWithin(program, "standard input");
  if (c.writerStays)
    close(ends[1]);
  EXPECT_EQ(result.status, 0) << result.error;
  EXPECT_EQ(Get("out.txt"), "ABC");
}

INSTANTIATE_TEST_SUITE_P(
    Readers, EmptyInput,
    testing::Values(EmptyInputCase{"Pause", "in.txt", "\n", true},
                    EmptyInputCase{"PauseWithItsWriterStill", "in.txt", "\n", true, true},
                    EmptyInputCase{"PauseInterrupted", "in.txt", "\n", true, false, true},
                    EmptyInputCase{"InputNamedStandardInput", "/dev/stdin", "abc", false}),
    [](const auto& param) { return param.param.name; });

struct InterruptedCase {
  std::string call;
  std::string path;
};

void PrintTo(const InterruptedCase& c, std::ostream* os) { *os << c.call; }

class Interrupted : public FileKinds, public testing::WithParamInterface<InterruptedCase> {};

// A signal that interrupts a read or a write is no failure: the call is made again.
TEST_P(Interrupted, CallIsMadeAgain) {
  const std::string input = std::string(600, 'a') + ". b";
  Put("in.txt", input);
  RunOptions options = FailingCall(GetParam().call, EINTR, GetParam().path);
  options.environment.emplace_back("FAIL_COUNT=1");
  const RunResult result = Run({"in.txt", "out.txt", "-C"}, options);
  EXPECT_EQ(result.status, 0) << result.error;
  EXPECT_EQ(Get("out.txt"), model::Converted(input, 'C'));
}

INSTANTIATE_TEST_SUITE_P(Calls, Interrupted,
                         testing::Values(InterruptedCase{"read", "in.txt"},
                                         InterruptedCase{"write", "out.txt"},
                                         // which has released the file all the same
                                         InterruptedCase{"close", "out.txt"}),
                         [](const auto& param) { return param.param.call; });

}  // namespace

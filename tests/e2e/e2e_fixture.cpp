#include "e2e_fixture.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <thread>

bool OnWindows() {
  const char* exe = std::getenv("TEXTCONV_EXE");
  return exe != nullptr && std::string(exe).ends_with(".exe");
}

namespace {

// The eight hexadecimal digits of "$XXXXXXXX" at `at`, or "" when they are not there.
std::string Address(const std::string& line, std::size_t at) {
  if (line.size() < at + 9 || line[at] != '$')
    return "";
  const std::string digits = line.substr(at + 1, 8);
  return digits.find_first_not_of("0123456789ABCDEF") == std::string::npos ? digits : "";
}

}  // namespace

Report ParseReport(const std::string& text) {
  Report report;
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  if (start != text.size() || lines.size() < 4 || !lines.back().empty())
    return report;
  const std::string head = "An unhandled exception occurred at ";
  const std::string place = Address(lines[0], head.size());
  if (!lines[0].starts_with(head) || place.empty() || lines[0].size() != head.size() + 10 ||
      !lines[0].ends_with(':'))
    return report;
  report.places.push_back(place);
  report.message = lines[1];
  for (std::size_t i = 2; i + 1 < lines.size(); ++i) {
    const std::string frame = Address(lines[i], 2);
    if (!lines[i].starts_with("  ") || frame.empty())
      return report;
    report.places.push_back(frame);
    ++report.frames;
  }
  report.wellFormed = report.frames >= 1 && report.places[0] == report.places[1];
  return report;
}

// The options given last win, so these come after any the run was given.
std::string SanitizerOptions(const std::string& options) {
  std::string variable = "ASAN_OPTIONS=";
  if (const char* given = std::getenv("ASAN_OPTIONS"))
    variable += std::string(given) + ":";
  return variable + options;
}

namespace {

std::string Setting(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : fallback;
}

}  // namespace

// A cross build names the library built for its target, and the variable
// that preloads it through the emulator.
RunOptions FailingCall(const std::string& call, int error, const std::string& path) {
  RunOptions options;
  options.environment = {Setting("TEXTCONV_PRELOAD", "LD_PRELOAD") + "=" +
                             Setting("TEXTCONV_FAIL_CALLS", TEXTCONV_FAIL_CALLS),
                         "FAIL_CALL=" + call, "FAIL_ERRNO=" + std::to_string(error),
                         "FAIL_PATH=" + path,
                         // the sanitizer runtime wants to be loaded first
                         SanitizerOptions("verify_asan_link_order=0")};
  return options;
}

bool ClosedStreamsStayClosed() {
  static const bool stayClosed =
      std::system("exec 0<&- /bin/sh -c 'test ! -e /proc/self/fd/0'") == 0;
  return stayClosed;
}

bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::steady_clock::duration patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

namespace {

// A cold start under a loaded emulator takes seconds. A program that has
// not answered an empty command line in two minutes does not start here.
constexpr auto StartPatience = std::chrono::minutes(2);

// Before any case: a program that cannot start here (an emulator that does
// not run it or never ends, a loader that refuses it) fails the suite at
// once, with why, rather than every case on its own.
class ProgramStarts : public testing::Environment {
 public:
  void SetUp() override {
    const RunningProgram program = StartProgram({});
    const bool ended = WaitUntil([&] { return !StillRunning(program); }, StartPatience);
    if (!ended)
      kill(program.pid, SIGKILL);
    const RunResult result = Finish(program);
    ASSERT_TRUE(ended) << "the program under test gave no answer in two minutes, and was killed";
    ASSERT_EQ(result.output, Usage) << "the program under test does not start: status "
                                    << result.status << ", standard error: " << result.error;
  }
};

// gtest owns the environment and runs it before the first case.
[[maybe_unused]] testing::Environment* const startCheck =
    testing::AddGlobalTestEnvironment(new ProgramStarts);

}  // namespace

void EndToEnd::SetUp() {
  std::string pattern = (std::filesystem::temp_directory_path() / "textconv-e2e-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  dir = pattern;
}

void EndToEnd::TearDown() { std::filesystem::remove_all(dir); }

RunResult EndToEnd::Run(std::vector<std::string> arguments, RunOptions options) {
  options.arguments = std::move(arguments);
  options.directory = dir;
  return RunProgram(options);
}

void EndToEnd::ExpectFailure(const RunResult& result, const std::string& message, int frames) {
  EXPECT_EQ(result.status, 217);
  EXPECT_EQ(result.output, "");
  const Report report = ParseReport(result.error);
  EXPECT_TRUE(report.wellFormed) << result.error;
  EXPECT_EQ(report.message, message);
  EXPECT_EQ(report.frames, frames) << result.error;
}

Fifo::Fifo(const std::string& path) : path_(path) { mkfifo(path.c_str(), 0600); }

Fifo::~Fifo() {
  if (fd_ >= 0)
    close(fd_);
}

void Fifo::OpenBothWays() { fd_ = open(path_.c_str(), O_RDWR | O_CLOEXEC); }

void Fifo::OpenForReading() { fd_ = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); }

std::string Fifo::Drain() {
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = read(fd_, buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(n));
  return text;
}

void Fifo::Release() {
  close(fd_);
  fd_ = -1;
}

// Read from the kernel's table of locks: a probe that took a lock itself
// would hold it for a moment, and a run taking its own lock in that moment
// would be refused.
bool HoldsFlock(const std::string& path, const std::string& kind) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0)
    return false;
  std::ostringstream file;
  file << std::hex << std::setfill('0') << std::setw(2) << major(status.st_dev) << ':'
       << std::setw(2) << minor(status.st_dev) << ':' << std::dec << status.st_ino;
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);) {
    std::istringstream fields(line);
    std::string number, type, advisory, held, pid, id;
    fields >> number >> type;
    if (type == "->")  // waits for the lock rather than holding it
      continue;
    fields >> advisory >> held >> pid >> id;
    if (type == "FLOCK" && held == kind && id == file.str())
      return true;
  }
  return false;
}

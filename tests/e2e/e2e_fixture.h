// What the end-to-end tests share: a fresh directory per test, running the
// program in it, and reading its failure report.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "run_program.h"

// What the program answers a command line it rejects with.
inline const std::string Usage = "Missing or wrong parameters\r\n";

// True when the program under test is the Windows build.
bool OnWindows();

struct Report {
  bool wellFormed = false;
  std::string message;  // the class line
  int frames = 0;
  std::vector<std::string> places;  // line 1's place, then each frame's
};

// Checks the report's shape line by line and picks out what varies.
Report ParseReport(const std::string& text);

// ASAN_OPTIONS for the program, when it is built with the sanitizers: those
// the tests were given, then these, which win.
std::string SanitizerOptions(const std::string& options);

// Options under which one kind of the program's calls fails with this errno
// (see fail_calls.cpp): "open" or "read" of the file opened as path, or every
// "flock".
RunOptions FailingCall(const std::string& call, int error, const std::string& path = "");

// Polls for up to thirty seconds unless told otherwise, as a cold start
// under an emulator can be slow; false if the condition never came true. A
// test that waits for a run this way still ends that run (Finish) when it
// gives up.
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::steady_clock::duration patience = std::chrono::seconds(30));

// False when a library preloaded into every program opens a file as it
// starts, as faketime's does: that file takes the lowest free descriptor,
// so a standard stream closed for the program is open again once it runs.
bool ClosedStreamsStayClosed();
inline constexpr const char* kPreloadTakesClosedStreams =
    "a preloaded library (faketime's, say) opens a file in the closed stream's descriptor";

// A FIFO at path, made at once, and the test's own end of it.
class Fifo {
 public:
  explicit Fifo(const std::string& path);
  ~Fifo();
  Fifo(const Fifo&) = delete;
  Fifo& operator=(const Fifo&) = delete;
  void OpenBothWays();
  void OpenForReading();  // without blocking
  std::string Drain();
  void Release();

 private:
  std::string path_;
  int fd_ = -1;
};

// Whether a process holds a flock of this kind ("READ" shared, "WRITE"
// exclusive) on the file.
bool HoldsFlock(const std::string& path, const std::string& kind);

class EndToEnd : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string Path(const std::string& name) const { return dir + "/" + name; }
  void Put(const std::string& name, const std::string& content) { WriteFile(Path(name), content); }
  std::string Get(const std::string& name) const { return ReadFile(Path(name)); }

  RunResult Run(std::vector<std::string> arguments, RunOptions options = {});

  // A failed run: status 217, a well-formed report with this message and
  // frame count, nothing on standard output.
  void ExpectFailure(const RunResult& result, const std::string& message, int frames);

  std::string dir;
};

// Runs the built program as a user would: arguments, standard input, a
// working directory, and the standard streams redirected or closed.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

struct RunOptions {
  std::string program;  // empty: the program under test
  std::vector<std::string> arguments;
  std::string input;                     // standard input
  std::string directory;                 // working directory
  std::string outputPath;                // standard output goes here instead of being captured
  bool inputPipe = false;                // standard input is a pipe that the caller feeds
  bool countOutput = false;              // standard output is a pipe whose bytes are only counted
  bool outputReaderGone = false;         // standard output is a pipe whose reading end is closed
  long long fileSizeLimit = -1;          // RLIMIT_FSIZE
  long long openFileLimit = -1;          // RLIMIT_NOFILE
  int fileCreationMask = -1;             // umask; -1 keeps the test's
  std::vector<std::string> environment;  // NAME=value, added to the program's
  bool inputWriteOnly = false;           // standard input is opened for writing only
  bool closeInput = false;               // start with the descriptor closed
  bool closeOutput = false;
  bool closeError = false;
  // Descriptors of the test's that become the program's standard streams,
  // in place of those above: a pipe the test made non-blocking, say.
  struct Stream {
    int test;
    int program;  // 0 to 2
  };
  std::vector<Stream> streams;
  // Run as this user, group and supplementary groups (a test run as root).
  uid_t user = 0;
  gid_t group = 0;
  std::vector<gid_t> groups;
  bool switchUser = false;
  bool withoutSys = false;  // in a mount namespace of its own, with /sys taken away
  // Every run ends on its own well within this; one still going after it
  // is stuck, and is ended.
  std::chrono::seconds patience = std::chrono::minutes(15);
};

struct RunResult {
  int status = -1;  // exit status, or 128 + signal
  std::string output;
  std::string error;
  unsigned long long outputBytes = 0;  // with countOutput
};

// TEXTCONV_EXE names the program under test; TEXTCONV_RUNNER, when set, is a
// command with its arguments that runs it (wine, or qemu-s390x -L
// /usr/s390x-linux-gnu), split at spaces, so no word of it may hold one.
RunResult RunProgram(const RunOptions& options);

// The same, in the background: Finish collects the result.
struct RunningProgram {
  pid_t pid;
  int inputPipe;
  int outputPipe;
  int errorPipe;  // standard error is a pipe: a file-size limit must not cut the report
  std::string inputFile;
  std::string outputFile;
  std::chrono::seconds patience;
};
RunningProgram StartProgram(const RunOptions& options);
RunResult Finish(const RunningProgram& program);
// With inputPipe: the write end of standard input.
int InputPipe(const RunningProgram& program);
bool StillRunning(const RunningProgram& program);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);
bool Exists(const std::string& path);

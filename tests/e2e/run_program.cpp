/*
 * Runs a program in a forked child whose standard streams are tied to temporary files or pipes,
 * and collects what it wrote and how it ended. StartProgram makes the files and pipes and forks;
 * the child sets up its streams, limits, environment and user before it becomes the program.
 * Finish reads the pipes under one deadline, reaps the child and deletes the files, so it is
 * called once for each start. StillRunning may be asked in between, since it leaves the child to
 * be reaped.
 */
#include "run_program.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

// Debian 12's C library declares pidfd_open without C linkage.
extern "C" {
#include <sys/pidfd.h>
}

namespace {

// The file stays behind, empty, under its new name; Finish deletes it.
std::string TempFile() {
  std::string name = "/tmp/textconv-run-XXXXXX";
  const int fd = mkstemp(name.data());
  if (fd < 0)
    throw std::runtime_error("mkstemp failed");
  close(fd);
  return name;
}

// For the child only, as a failed open ends the process. No caller passes O_CREAT or O_TRUNC, so
// the file must exist already, and bytes beyond those written stay.
void Redirect(const std::string& path, int flags, int target) {
  const int fd = open(path.c_str(), flags, 0600);
  if (fd < 0)
    _exit(126);
  dup2(fd, target);
  close(fd);
}

bool OutputIsPipe(const RunOptions& options) {
  return options.countOutput || options.outputReaderGone;
}

// A negative value keeps the test's own limit.
void SetLimit(int resource, long long value) {
  if (value < 0)
    return;
  const auto limit = static_cast<rlim_t>(value);
  const rlimit both{limit, limit};
  setrlimit(resource, &both);
}

// The runner is a command with its arguments, split at spaces.
std::vector<std::string> Words(const std::string& command) {
  std::vector<std::string> words;
  std::istringstream stream(command);
  for (std::string word; stream >> word;) words.push_back(word);
  return words;
}

// Leaves only by exec or _exit, so the child never runs on as a second copy of the test. Status
// 126 means that a step of the setup failed, 127 that the program could not be executed.
[[noreturn]] void RunChild(const RunOptions& options, const RunningProgram& program, int pipeRead,
                           int outputWrite, int errorWrite) {
  // As a shell leaves them, whatever the test runner does with them: a
  // program that needs them ignored must say so itself.
  signal(SIGPIPE, SIG_DFL);
  signal(SIGXFSZ, SIG_DFL);
  if (!options.directory.empty() && chdir(options.directory.c_str()) != 0)
    _exit(126);
  if (options.inputPipe) {
    dup2(pipeRead, 0);
    close(pipeRead);
    close(program.inputPipe);
  } else {
    Redirect(program.inputFile, options.inputWriteOnly ? O_WRONLY : O_RDONLY, 0);
  }
  if (OutputIsPipe(options))
    dup2(outputWrite, 1);
  else
    Redirect(options.outputPath.empty() ? program.outputFile : options.outputPath, O_WRONLY, 1);
  SetLimit(RLIMIT_FSIZE, options.fileSizeLimit);
  SetLimit(RLIMIT_NOFILE, options.openFileLimit);
  if (options.fileCreationMask >= 0)
    umask(static_cast<mode_t>(options.fileCreationMask));
  // Split at the first equals sign, so a value may hold more of them: A=b=c sets A to b=c.
  for (const std::string& variable : options.environment) {
    const std::size_t equals = variable.find('=');
    setenv(variable.substr(0, equals).c_str(), variable.substr(equals + 1).c_str(), 1);
  }
  dup2(errorWrite, 2);
  // After the usual redirections, so that an entry here replaces them, and before the test's
  // descriptors are closed.
  for (const RunOptions::Stream& stream : options.streams) dup2(stream.test, stream.program);
  close_range(3, ~0U, 0);  // the program gets no descriptor of the test's
  if (options.closeInput)
    close(0);
  if (options.closeOutput)
    close(1);
  if (options.closeError)
    close(2);

  // The mounts are made private first, or the unmounting could spread to the system's own /sys.
  // This needs privileges, so it comes before the change of user.
  if (options.withoutSys && (unshare(CLONE_NEWNS) != 0 ||
                             mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                             umount2("/sys", MNT_DETACH) != 0))
    _exit(126);
  // The user goes last: once root is given up, the groups can no longer be set. An empty list
  // drops the supplementary groups the test had.
  if (options.switchUser && (setgroups(options.groups.size(), options.groups.data()) != 0 ||
                             setgid(options.group) != 0 || setuid(options.user) != 0))
    _exit(126);

  // A runner of "wrap -q" and the arguments a and b give wrap, -q, the program, a, b.
  std::vector<std::string> words;
  if (const char* runner = std::getenv("TEXTCONV_RUNNER"))
    words = Words(runner);
  const char* exe = std::getenv("TEXTCONV_EXE");
  if (!options.program.empty())
    words.push_back(options.program);
  else
    words.emplace_back(exe != nullptr ? exe : "textconv");
  words.insert(words.end(), options.arguments.begin(), options.arguments.end());
  // These pointers lead into the strings of words, which must not change from here on.
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  _exit(127);
}

using Clock = std::chrono::steady_clock;

// False once the deadline has passed with nothing to read from fd; true as
// soon as there is, or its writers are gone, or polling itself failed (the
// read then says so).
bool Readable(int fd, Clock::time_point deadline) {
  for (;;) {
    // Worked out anew each round, so that neither a signal nor a wait cut to INT_MAX moves the
    // deadline.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0)
      return false;
    pollfd watched{fd, POLLIN, 0};
    const int ready = poll(&watched, 1, static_cast<int>(std::min<long long>(left, INT_MAX)));
    if (ready != 0 && !(ready < 0 && errno == EINTR))
      return true;
  }
}

// Reads fd to its end, handing each piece to take; false if the deadline came first.
template <typename Take>
bool ReadToEnd(int fd, Clock::time_point deadline, Take take) {
  char buffer[1 << 16];
  for (;;) {
    if (!Readable(fd, deadline))
      return false;
    const ssize_t n = read(fd, buffer, sizeof buffer);
    // A read error ends the reading just as the end of the file does.
    if (n <= 0)
      return true;
    take(buffer, static_cast<std::size_t>(n));
  }
}

// The program's pid file descriptor turns readable when it has ended.
bool Ended(pid_t pid, Clock::time_point deadline) {
  // Without a descriptor to watch, the program counts as ended, and the waiting is left to waitpid
  // in Finish.
  const int process = pidfd_open(pid, 0);
  const bool ended = process < 0 || Readable(process, deadline);
  if (process >= 0)
    close(process);
  return ended;
}

}  // namespace

// A missing file reads as an empty string, just like an empty one.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << content;
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

RunningProgram StartProgram(const RunOptions& options) {
  RunningProgram program{0, -1, -1, -1, TempFile(), TempFile(), options.patience};
  WriteFile(program.inputFile, options.input);
  int pipeEnds[2] = {-1, -1};
  if (options.inputPipe && pipe(pipeEnds) != 0)
    throw std::runtime_error("pipe failed");
  int outputEnds[2] = {-1, -1};
  if (OutputIsPipe(options) && pipe(outputEnds) != 0)
    throw std::runtime_error("pipe failed");
  if (options.outputReaderGone) {
    // Closed before the program starts, so that no write can ever find a reader.
    close(outputEnds[0]);
    outputEnds[0] = -1;
  }
  int errorEnds[2] = {-1, -1};
  if (pipe(errorEnds) != 0)
    throw std::runtime_error("pipe failed");
  program.errorPipe = errorEnds[0];
  program.inputPipe = pipeEnds[1];
  program.outputPipe = outputEnds[0];
  program.pid = fork();
  if (program.pid < 0)
    throw std::runtime_error("fork failed");
  if (program.pid == 0)
    RunChild(options, program, pipeEnds[0], outputEnds[1], errorEnds[1]);
  // The parent must drop its copies of the writing ends, or Finish would never meet the end of
  // what the program writes.
  close(errorEnds[1]);
  if (options.inputPipe)
    close(pipeEnds[0]);
  if (OutputIsPipe(options))
    close(outputEnds[1]);
  return program;
}

// It is -1 unless the run asked for an input pipe. Finish closes it, so the caller must not.
int InputPipe(const RunningProgram& program) { return program.inputPipe; }

bool StillRunning(const RunningProgram& program) {
  // WNOWAIT keeps the status for waitpid in Finish. While the child runs, waitid succeeds and
  // si_pid stays 0.
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(program.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == 0;
}

RunResult Finish(const RunningProgram& program) {
  // Closed before any waiting, since a program that reads its input to the end would otherwise not
  // finish.
  if (program.inputPipe >= 0)
    close(program.inputPipe);
  // One deadline covers all the steps: with a patience of 30 seconds, 20 spent on the output leave
  // 10 for the errors and the ending.
  const Clock::time_point deadline = Clock::now() + program.patience;
  RunResult result;
  bool inTime = true;
  if (program.outputPipe >= 0) {
    inTime = ReadToEnd(program.outputPipe, deadline,
                       [&](const char*, std::size_t n) { result.outputBytes += n; });
    close(program.outputPipe);
  }
  // What the program writes to standard error is small enough for the pipe.
  inTime = inTime && ReadToEnd(program.errorPipe, deadline, [&](const char* text, std::size_t n) {
             result.error.append(text, n);
           });
  close(program.errorPipe);
  inTime = inTime && Ended(program.pid, deadline);
  if (!inTime) {
    // Killed before waitpid, which has no deadline and would block on a program that hangs.
    kill(program.pid, SIGKILL);
    ADD_FAILURE() << "the program had not ended after " << program.patience.count()
                  << " seconds, and was killed";
  }
  int wstatus = 0;
  waitpid(program.pid, &wstatus, 0);
  // As a shell reports it: a program ended by SIGKILL, signal 9, gives 137.
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  // Empty when standard output went to a pipe or to outputPath, as nothing then wrote to this
  // file.
  result.output = ReadFile(program.outputFile);
  unlink(program.inputFile.c_str());
  unlink(program.outputFile.c_str());
  return result;
}

RunResult RunProgram(const RunOptions& options) { return Finish(StartProgram(options)); }

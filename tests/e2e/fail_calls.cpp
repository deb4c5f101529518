// Test helper, preloaded into the program under test, that makes its calls
// fail the way a file system or the kernel could. FAIL_CALL names the call
// and FAIL_ERRNO the error: "open", "read" and "write" fail for the file
// opened under the name FAIL_PATH, exactly as written, and only the first
// FAIL_COUNT times where that is set (as a signal interrupts one call); "flock" fails for every
// file, as on a file system without locks. "inode" makes fstat of the file opened as FAIL_PATH
// report the inode number of the file named FAIL_INODE_OF, its device unchanged. "close"
// closes the file opened as FAIL_PATH and then fails, as Linux's close does; "poll" fails
// whatever it waits for. "short" makes a write on descriptor FAIL_FD take only its first
// FAIL_SHORT bytes, as a terminal or socket with little room does.

// Built with the program's own flags, so that each hook below takes the call
// the program makes, under the C library's name for it in that ABI: the
// headers redirect open to open64 with 64-bit file offsets, and fstat to
// fstat64 or, with 64-bit time on a 32-bit processor, __fstat64_time64. A
// hook's definition takes the redirected name too, so each hook finds the C
// library's function under its own symbol's name, whatever the headers chose;
// the build checks that the C library defines every one (cmake/FailCalls.cmake).

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int failingDescriptor = -1;  // the file named FAIL_PATH, once open

bool Failing(const char* call) {
  const char* failing = std::getenv("FAIL_CALL");
  return failing != nullptr && std::strcmp(failing, call) == 0;
}

bool NamesFailingFile(const char* path) {
  const char* failing = std::getenv("FAIL_PATH");
  return failing != nullptr && std::strcmp(failing, path) == 0;
}

// The call to fail is made now, and counts against FAIL_COUNT.
bool FailingNow(const char* call) {
  static long left =
      std::getenv("FAIL_COUNT") != nullptr ? std::atol(std::getenv("FAIL_COUNT")) : -1;
  if (!Failing(call) || left == 0)
    return false;
  if (left > 0)
    --left;
  return true;
}

int Fail() {
  const char* error = std::getenv("FAIL_ERRNO");
  errno = error != nullptr ? std::atoi(error) : EIO;
  return -1;
}

// The C library's function that a hook stands in front of: the next one
// under the hook's own symbol's name.
template <typename Function>
Function Next(Function hook) {
  Dl_info symbol{};
  void* next = nullptr;
  if (dladdr(reinterpret_cast<void*>(hook), &symbol) != 0 && symbol.dli_sname != nullptr)
    next = dlsym(RTLD_NEXT, symbol.dli_sname);
  if (next == nullptr) {
    std::fprintf(stderr, "fail_calls: no C library function behind the hook %s\n",
                 symbol.dli_sname != nullptr ? symbol.dli_sname : "?");
    std::abort();
  }
  return reinterpret_cast<Function>(next);
}

ino_t InodeOf(const char* path) {
  struct stat status {};
  return path != nullptr && stat(path, &status) == 0 ? status.st_ino : 0;
}

int Open(const char* path, int flags, va_list rest) {
  const bool createsFile = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
  const mode_t mode = createsFile ? va_arg(rest, mode_t) : 0;
  const bool failingFile = NamesFailingFile(path);
  if (failingFile && FailingNow("open"))
    return Fail();
  static const auto next = Next(&open);
  const int fd = next(path, flags, mode);
  if (failingFile && fd >= 0)
    failingDescriptor = fd;
  return fd;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list rest;
  va_start(rest, flags);
  const int fd = Open(path, flags, rest);
  va_end(rest);
  return fd;
}

ssize_t read(int fd, void* buffer, size_t size) {
  if (fd == failingDescriptor && FailingNow("read"))
    return Fail();
  static const auto next = Next(&read);
  return next(fd, buffer, size);
}

ssize_t write(int fd, const void* buffer, size_t size) {
  if (fd == failingDescriptor && FailingNow("write"))
    return Fail();
  const char* shortOn = std::getenv("FAIL_FD");
  if (shortOn != nullptr && fd == std::atoi(shortOn) && FailingNow("short"))
    size = std::min(size, static_cast<size_t>(std::atol(std::getenv("FAIL_SHORT"))));
  static const auto next = Next(&write);
  return next(fd, buffer, size);
}

int close(int fd) {
  static const auto next = Next(&close);
  const int result = next(fd);
  if (fd == failingDescriptor && FailingNow("close"))
    return Fail();
  return result;
}

int poll(pollfd* fds, nfds_t count, int timeout) {
  if (FailingNow("poll"))
    return Fail();
  static const auto next = Next(&poll);
  return next(fds, count, timeout);
}

int fstat(int fd, struct stat* status) {
  static const auto next = Next(&fstat);
  const int result = next(fd, status);
  if (result == 0 && fd == failingDescriptor && Failing("inode"))
    status->st_ino = InodeOf(std::getenv("FAIL_INODE_OF"));
  return result;
}

int flock(int fd, int operation) {
  if (Failing("flock"))
    return Fail();
  static const auto next = Next(&flock);
  return next(fd, operation);
}

}  // extern "C"

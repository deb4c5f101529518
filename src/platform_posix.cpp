// Linux and other POSIX systems. There are no sharing modes here, so the
// rule that others may only read an open file is kept by advisory locks
// between processes and, for file systems without locks, by comparing the
// file's identity with the files this process already has open.
#include <fcntl.h>
#include <link.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
// The header is written for C and GCC, whose C++ takes C's _Bool too.
#if defined(__clang__)
#define _Bool bool
#endif
#include <sys/platform/x86.h>
#if defined(__clang__)
#undef _Bool
#endif
#endif

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <vector>

#include "ioerrors.h"
#include "platform.h"

namespace {

struct ErrnoMapping {
  int error;
  std::uint16_t number;
};

// By kind onto the numbers the Windows build reports; the Windows code each
// one stands for is in the comment where it is not one of the named numbers.
constexpr ErrnoMapping ErrnoTable[] = {
    {ENOENT, ioerr::FileNotFound},  // a missing directory is told apart at open
    {ENOTDIR, ioerr::InvalidFilename},
    {ENAMETOOLONG, ioerr::InvalidFilename},
    {ELOOP, ioerr::InvalidFilename},
    {EMFILE, ioerr::TooManyOpenFiles},
    {ENFILE, ioerr::TooManyOpenFiles},
    {EACCES, ioerr::AccessDenied},
    {EPERM, ioerr::AccessDenied},
    {EISDIR, ioerr::AccessDenied},
    {EBUSY, ioerr::AccessDenied},
    {ETXTBSY, ioerr::AccessDenied},
    {EEXIST, ioerr::AccessDenied},
    {EBADF, ioerr::InvalidHandle},
    {ESTALE, ioerr::InvalidHandle},
    {ENOSPC, ioerr::DiskFull},
    {EDQUOT, ioerr::DiskFull},
    {EFBIG, ioerr::DiskFull},
    {ENOMEM, ioerr::OutOfMemory},
    {ENODEV, 15},      // invalid drive
    {EROFS, 150},      // 19, write protected
    {ENXIO, 152},      // 21, device not ready
    {EAGAIN, 152},     // 21, device not ready
    {EIO, 162},        // 31, device failure
    {EOPNOTSUPP, 50},  // not supported
    {EINVAL, 87},      // invalid parameter
    {EFAULT, 487},     // invalid address
    {EOVERFLOW, 534},  // arithmetic overflow
};
constexpr std::uint16_t UnlistedErrno = 162;  // 31, general failure

std::uint16_t ErrorNumber(int error) {
  for (const ErrnoMapping& mapping : ErrnoTable)
    if (mapping.error == error)
      return mapping.number;
  return UnlistedErrno;
}

bool ParentIsDirectory(const std::string& name) {
  const auto slash = name.find_last_of('/');
  if (slash == std::string::npos)
    return true;
  const std::string parent = name.substr(0, slash == 0 ? 1 : slash);
  struct stat status {};
  return stat(parent.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Where the symbolic link called name points, as a path from here: a
// relative target starts in the link's own directory.
std::optional<std::string> LinkTarget(const std::string& name) {
  char text[PATH_MAX];
  const ssize_t size = readlink(name.c_str(), text, sizeof text);
  if (size <= 0 || static_cast<std::size_t>(size) == sizeof text)
    return std::nullopt;
  std::string target(text, static_cast<std::size_t>(size));
  if (const auto slash = name.find_last_of('/'); target[0] != '/' && slash != std::string::npos)
    target.insert(0, name, 0, slash + 1);
  return target;
}

// As many links as the kernel itself follows in one path: the name given
// and each link's target make one more name than that to judge.
constexpr int MaxLinkHops = 40;

// A dangling link is judged by the path it names, as if that were given.
bool DirectoryMissing(std::string name) {
  for (int hop = 0; hop <= MaxLinkHops; ++hop) {
    if (!ParentIsDirectory(name))
      return true;
    const std::optional<std::string> target = LinkTarget(name);
    if (!target)
      return false;
    name = *target;
  }
  return false;
}

// Linux says ENOENT for a missing directory in the path too.
std::uint16_t OpenError(int error, const std::string& name) {
  if (error == ENOENT && DirectoryMissing(name))
    return ioerr::InvalidFilename;
  return ErrorNumber(error);
}

struct OpenFile {
  int fd;
  dev_t device;
  ino_t inode;
  mode_t type;
  dev_t storage;  // of a block device
  bool writing;
};
std::vector<OpenFile> OpenFiles;

bool StandardClosed[3] = {false, false, false};

// What a small file of the system's, such as one under /sys, holds; empty
// if it cannot be read. Read without iostreams, whose start-up alone would
// add half a megabyte to every run.
std::string SmallFile(const std::string& name) {
  char text[64];
  const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return {};
  const ssize_t count = read(fd, text, sizeof text);
  close(fd);
  return count > 0 ? std::string(text, static_cast<std::size_t>(count)) : std::string();
}

// The whole disk that holds a partition, or the device itself.
dev_t WholeDisk(dev_t device) {
  const std::string node =
      "/sys/dev/block/" + std::to_string(major(device)) + ":" + std::to_string(minor(device));
  if (access((node + "/partition").c_str(), F_OK) != 0)
    return device;
  const std::string whole = SmallFile(node + "/../dev");  // "major:minor\n"
  const char* const end = whole.data() + whole.size();
  unsigned int wholeMajor = 0;
  unsigned int wholeMinor = 0;
  const auto [colon, majorError] = std::from_chars(whole.data(), end, wholeMajor);
  if (majorError != std::errc() || colon == end || *colon != ':')
    return device;
  if (std::from_chars(colon + 1, end, wholeMinor).ec != std::errc())
    return device;
  return makedev(wholeMajor, wholeMinor);
}

// A block device's storage may be reached through another node of it, or
// through a partition and the disk that holds it.
bool SameStorage(dev_t one, dev_t other) {
  return one == other || WholeDisk(one) == other || WholeDisk(other) == one;
}

// Files, pipes and disks hold data worth guarding: a FIFO read and written
// by one run would wait for ever on itself. Devices such as /dev/null or a
// terminal may be used by any number of streams at once.
bool SameData(const OpenFile& file, const struct stat& status) {
  if ((file.type & S_IFMT) != (status.st_mode & S_IFMT))
    return false;
  if (S_ISBLK(status.st_mode))
    return SameStorage(file.storage, status.st_rdev);
  if (S_ISREG(status.st_mode) || S_ISFIFO(status.st_mode))
    return file.device == status.st_dev && file.inode == status.st_ino;
  return false;
}

bool HeldHere(const struct stat& status, bool byWriterOnly) {
  for (const OpenFile& file : OpenFiles)
    if (SameData(file, status) && (file.writing || !byWriterOnly))
      return true;
  return false;
}

// False only when another open of the file holds a conflicting lock; a file
// system without locks lets the run go on without them.
bool Lock(int fd, const struct stat& status, int operation) {
  if (!S_ISREG(status.st_mode))
    return true;
  while (flock(fd, operation | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK)
      return false;
    if (errno != EINTR)
      return true;
  }
  return true;
}

std::uint16_t Fail(int fd, std::uint16_t number) {
  close(fd);
  return number;
}

// Emptied as a truncating open would, new modification time included. Only
// a file with something in it is truncated: ext4 takes any truncation, even
// of an empty file, as a cue to flush the file when it is closed. Setting
// the modification time alone is for the file's owner; anyone who may write
// the file may set both times to now, and a time that cannot be set at all
// is no reason to fail the run.
int Empty(int fd, const struct stat& status) {
  if (status.st_size > 0)
    return ftruncate(fd, 0);
  const timespec modifiedNow[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
  if (futimens(fd, modifiedNow) != 0)
    (void)futimens(fd, nullptr);
  return 0;
}

// A descriptor that its opener left non-blocking, such as a standard stream,
// is waited for when it is momentarily empty or full; false when it cannot be.
bool AwaitReady(int fd, short events) {
  pollfd ready{fd, events, 0};
  for (;;) {
    if (poll(&ready, 1, -1) >= 0)
      return true;
    if (errno != EINTR)
      return false;
  }
}

bool Momentarily(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

bool NonBlocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  return flags != -1 && (flags & O_NONBLOCK) != 0;
}

std::uint16_t Register(int fd, const struct stat& status, bool writing, platform::Handle& handle) {
  OpenFiles.push_back({fd, status.st_dev, status.st_ino, status.st_mode, status.st_rdev, writing});
  handle = fd;
  return 0;
}

}  // namespace

namespace platform {

std::uint16_t ErrorNumberOf(std::uint32_t code) { return ErrorNumber(static_cast<int>(code)); }

void Start() {
  // A reader that went away, or a file that reached the size limit, must
  // fail the write, not kill the process.
  (void)signal(SIGPIPE, SIG_IGN);
  (void)signal(SIGXFSZ, SIG_IGN);
  // Keep descriptors 0 to 2 taken, so that no file opened later becomes a
  // standard stream; the streams themselves stay closed.
  for (int fd = 0; fd < 3; ++fd)
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      StandardClosed[fd] = true;
      (void)open("/dev/null", O_RDWR);  // takes the lowest free descriptor: this one
    }
}

Handle StandardHandle(Standard which) {
  const auto fd = static_cast<int>(which);
  return StandardClosed[fd] ? NoHandle : fd;
}

std::uint16_t OpenRead(const std::string& name, Handle& handle) {
  const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0)
    return OpenError(errno, name);
  struct stat status {};
  if (fstat(fd, &status) != 0)
    return Fail(fd, ErrorNumber(errno));
  if (S_ISDIR(status.st_mode) || HeldHere(status, true) || !Lock(fd, status, LOCK_SH))
    return Fail(fd, ioerr::AccessDenied);
  return Register(fd, status, false, handle);
}

// Opened without truncation, so that nothing is emptied before the file is
// known to be free.
std::uint16_t CreateWrite(const std::string& name, Handle& handle) {
  const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0)
    return OpenError(errno, name);
  struct stat status {};
  if (fstat(fd, &status) != 0)
    return Fail(fd, ErrorNumber(errno));
  if (HeldHere(status, false) || !Lock(fd, status, LOCK_EX))
    return Fail(fd, ioerr::AccessDenied);
  if (S_ISREG(status.st_mode) && Empty(fd, status) != 0)
    return Fail(fd, ErrorNumber(errno));
  return Register(fd, status, true, handle);
}

std::uint16_t Read(Handle handle, std::uint8_t* buffer, std::int32_t size, std::int32_t& received) {
  const auto fd = static_cast<int>(handle);
  for (;;) {
    const ssize_t count = read(fd, buffer, static_cast<std::size_t>(size));
    if (count >= 0) {
      received = static_cast<std::int32_t>(count);
      return 0;
    }
    const int error = errno;
    if (error == EINTR || (Momentarily(error) && AwaitReady(fd, POLLIN)))
      continue;
    return ErrorNumber(error);
  }
}

std::int32_t Write(Handle handle, const std::uint8_t* buffer, std::int32_t size) {
  const auto fd = static_cast<int>(handle);
  std::int32_t written = 0;
  while (written < size) {
    const ssize_t count = write(fd, buffer + written, static_cast<std::size_t>(size - written));
    if (count < 0) {
      if (errno == EINTR || (Momentarily(errno) && AwaitReady(fd, POLLOUT)))
        continue;
      return -1;
    }
    written += static_cast<std::int32_t>(count);
    // Short on a descriptor that blocks is final: the disk is full, or the
    // file at its size limit. One that does not block takes the rest later.
    if (written < size && (count == 0 || !NonBlocking(fd) || !AwaitReady(fd, POLLOUT)))
      break;
  }
  return written;
}

bool ShortWriteAccepted(Handle) { return false; }

std::uint16_t Close(Handle handle) {
  const auto fd = static_cast<int>(handle);
  std::erase_if(OpenFiles, [fd](const OpenFile& file) { return file.fd == fd; });
  // The descriptor is gone even when close reports EINTR, so it is not retried.
  if (close(fd) != 0 && errno != EINTR)
    return ErrorNumber(errno);
  return 0;
}

std::optional<std::u16string> CommandLine() { return std::nullopt; }

// The C library asked the processor as the program started: in a virtual
// machine each CPUID goes to the host and back, 3 microseconds here.
Cpuid ProcessorIdentification() noexcept {
#if defined(__x86_64__) || defined(__i386__)
  const auto& leaf1 = __x86_get_cpuid_feature_leaf(CPUID_INDEX_1)->cpuid_array;
  const auto& leaf7 = __x86_get_cpuid_feature_leaf(CPUID_INDEX_7)->cpuid_array;
  return {leaf1[2], leaf1[3], leaf7[1], leaf7[2]};  // of EAX, EBX, ECX, EDX
#else
  return {};
#endif
}

// The program runs one thread only.
void EndProcess(int status) { std::exit(status); }  // NOLINT(concurrency-mt-unsafe)

// The address as the program's file gives it, which is what addr2line
// takes: less the distance the loader moved the program, which is its load
// address when it is position-independent (its places then fit the report's
// 8 digits) and 0 when it is built to run where the file says. The first
// object dl_iterate_phdr visits is the program itself.
std::uintptr_t ReportedAddress(std::uintptr_t address) {
  std::uintptr_t moved = 0;
  (void)dl_iterate_phdr(
      [](dl_phdr_info* program, std::size_t, void* distance) {
        *static_cast<std::uintptr_t*>(distance) = program->dlpi_addr;
        return 1;
      },
      &moved);
  return address - moved;
}

}  // namespace platform

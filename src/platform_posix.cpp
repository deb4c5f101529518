// Linux and other POSIX systems. There are no sharing modes here, so the
// rule that others may only read an open file is kept by advisory locks
// between processes and, within the run, by comparing where the file's bytes
// live with where those of the files it already has open do.
#include <dirent.h>
#include <fcntl.h>
#include <link.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "target_x86.h"
#if TEXTCONV_X86
// The header is written for C and GCC, whose C++ takes C's _Bool too.
#if defined(__clang__)
#define _Bool bool
#endif
#include <sys/platform/x86.h>
#if defined(__clang__)
#undef _Bool
#endif
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <utility>
#include <vector>

#include "ioerrors.h"
#include "platform.h"

namespace {

struct ErrnoMapping {
  int error;
  std::uint16_t number;
};

// By kind onto the numbers the Windows build reports.
constexpr ErrnoMapping ErrnoTable[] = {
    {ENOENT, ioerr::FileNotFound},  // a missing directory is told apart at open
    {ENOTDIR, ioerr::InvalidFilename}, {ENAMETOOLONG, ioerr::InvalidFilename},
    {ELOOP, ioerr::InvalidFilename},   {EMFILE, ioerr::TooManyOpenFiles},
    {ENFILE, ioerr::TooManyOpenFiles}, {EACCES, ioerr::AccessDenied},
    {EPERM, ioerr::AccessDenied},      {EISDIR, ioerr::AccessDenied},
    {EBUSY, ioerr::AccessDenied},      {ETXTBSY, ioerr::AccessDenied},
    {EEXIST, ioerr::AccessDenied},     {EBADF, ioerr::InvalidHandle},
    {ESTALE, ioerr::InvalidHandle},    {ENOSPC, ioerr::DiskFull},
    {EDQUOT, ioerr::DiskFull},         {EFBIG, ioerr::DiskFull},
    {ENOMEM, ioerr::OutOfMemory},      {ENODEV, ioerr::InvalidDrive},
    {EROFS, ioerr::WriteProtected},    {ENXIO, ioerr::DeviceNotReady},
    {EAGAIN, ioerr::DeviceNotReady},   {EIO, ioerr::GeneralFailure},
    {EOPNOTSUPP, ioerr::NotSupported}, {EINVAL, ioerr::InvalidParameter},
    {EFAULT, ioerr::InvalidAddress},   {EOVERFLOW, ioerr::ArithmeticOverflow},
};

std::uint16_t ErrorNumber(int error) {
  for (const ErrnoMapping& mapping : ErrnoTable)
    if (mapping.error == error)
      return mapping.number;
  return ioerr::GeneralFailure;
}

std::string Folder(const std::string& name) {
  const auto slash = name.find_last_of('/');
  if (slash == std::string::npos)
    return ".";
  return name.substr(0, slash == 0 ? 1 : slash);
}

bool ParentIsDirectory(const std::string& name) {
  if (name.find('/') == std::string::npos)
    return true;
  struct stat status {};
  return stat(Folder(name).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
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

// Where an open file's bytes live, followed down to the end. A regular
// file's bytes lie somewhere within the device of its file system; a
// partition's are a range of its disk; a loop device's a range of its
// backing file; a device-mapper or md device's may be anywhere on each
// device below it. Each step is a Place. Two opens share bytes when they
// reach one file or device at overlapping ranges and at least one of them
// knows its range there exactly: two files of one file system both lie
// somewhere within its device, never in each other's bytes.
//
// The steps below a device are read from /sys. A chain that cannot be read
// to its end (no /sys, no descriptor left, too deep) is no answer, and the
// open is refused. A file system that shows no device of its own (major
// number 0: tmpfs, overlay, btrfs, network and FUSE file systems) ends its
// files' chains at the file itself.
//
// An overlay's file is a file of one of its layers (the lower one's until
// it is copied up), and the overlay shows neither which nor its inode: the
// number it gives stays the lower file's after the copy. Such a file's
// bytes are told by where they lie on disk instead (SameExtents), and a
// block device cannot be told apart from it at all.
constexpr std::uint64_t Unbounded = UINT64_MAX;
constexpr std::size_t MaxPlaces = 32;
constexpr std::uint64_t SectorSize = 512;  // of a partition's start and size under /sys

struct Place {
  dev_t device;  // a disk's own number, or that of a file's file system
  ino_t inode;   // 0 for a disk
  std::uint64_t start;
  std::uint64_t end;  // past the last byte
  bool exact;         // false: the bytes are somewhere within the range
};

// Between runs each file and disk of a chain is locked, a disk by its
// directory under /sys, which stands for it whatever node of it was opened.
// A lock covers the whole file or disk, so only a place that the run has
// exactly and whole is locked as the run uses it, shared to read and
// exclusive to write; any other is locked shared. A disk's partitions are
// locked one by one for that reason: two runs on two partitions of one disk
// go on together, and a run on the whole disk locks each of them.
struct Hold {
  int node;
  bool shared;  // whatever the run does
};

// Owns the holds' descriptors.
struct Chain {
  std::vector<Place> places;
  std::vector<Hold> holds;
  bool complete = true;

  Chain() = default;
  Chain(Chain&& other) noexcept
      : places(std::exchange(other.places, {})),
        holds(std::exchange(other.holds, {})),
        complete(other.complete) {}
  Chain& operator=(Chain&& other) noexcept {
    std::swap(places, other.places);
    std::swap(holds, other.holds);
    complete = other.complete;
    return *this;
  }
  Chain(const Chain&) = delete;
  Chain& operator=(const Chain&) = delete;
  ~Chain() {
    for (const Hold& hold : holds) close(hold.node);
  }
};

// Shared whatever the run does.
bool LockedShared(const Place& place) {
  return !place.exact || place.start != 0 || place.end != Unbounded;
}

bool Overlap(const Place& one, const Place& other) {
  return one.device == other.device && one.inode == other.inode && (one.exact || other.exact) &&
         one.start < other.end && other.start < one.end;
}

bool ShareBytes(const Chain& one, const Chain& other) {
  if (!one.complete || !other.complete)
    return true;
  for (const Place& place : one.places)
    for (const Place& another : other.places)
      if (Overlap(place, another))
        return true;
  return false;
}

std::uint64_t Add(std::uint64_t one, std::uint64_t other) {
  return one > Unbounded - other ? Unbounded : one + other;
}

// The place as it lies in a window of what holds it, at offset there.
Place Within(const Place& place, std::uint64_t offset, std::uint64_t length) {
  Place below = place;
  below.start = Add(offset, std::min(place.start, length));
  below.end = Add(offset, std::min(place.end, length));
  return below;
}

// A small attribute under /sys without its line end; nullopt when it cannot be read.
std::optional<std::string> Attribute(int dir, const char* name) {
  char text[PATH_MAX + 1];
  const int fd = openat(dir, name, O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return std::nullopt;
  const ssize_t count = read(fd, text, sizeof text);
  close(fd);
  if (count <= 0 || static_cast<std::size_t>(count) == sizeof text)
    return std::nullopt;
  const auto size = static_cast<std::size_t>(count);
  return std::string(text, text[size - 1] == '\n' ? size - 1 : size);
}

std::optional<std::uint64_t> Number(int dir, const char* name) {
  const std::optional<std::string> text = Attribute(dir, name);
  std::uint64_t value = 0;
  if (!text || std::from_chars(text->data(), text->data() + text->size(), value).ec != std::errc())
    return std::nullopt;
  return value;
}

std::optional<dev_t> DeviceNumber(int dir) {
  const std::optional<std::string> text = Attribute(dir, "dev");  // "major:minor"
  if (!text)
    return std::nullopt;
  const char* const end = text->data() + text->size();
  unsigned int major = 0;
  unsigned int minor = 0;
  const auto [colon, error] = std::from_chars(text->data(), end, major);
  if (error != std::errc() || colon == end || *colon != ':' ||
      std::from_chars(colon + 1, end, minor).ec != std::errc())
    return std::nullopt;
  return makedev(major, minor);
}

// An entry of a device's directory under /sys: there, not there, or not to be told.
enum class Entry : std::uint8_t { Present, Absent, Unknown };

Entry Look(int fd) {
  if (fd >= 0)
    return Entry::Present;
  return errno == ENOENT ? Entry::Absent : Entry::Unknown;
}

void AddDisk(int dir, Place place, bool throughPartition, Chain& chain);

void AddDevice(dev_t device, Place place, Chain& chain) {
  const std::string name =
      "/sys/dev/block/" + std::to_string(major(device)) + ":" + std::to_string(minor(device));
  place.device = device;
  place.inode = 0;
  AddDisk(open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), place, false, chain);
}

bool OnOverlay(int fd) {
  constexpr decltype(statfs::f_type) OverlayMagic = 0x794c7630;
  struct statfs system {};
  return fstatfs(fd, &system) == 0 && system.f_type == OverlayMagic;
}

// The file's own place, and below it the device of its file system. The
// chain holds fd when it owns it (-1: no descriptor at hand).
void AddFile(int fd, bool owned, const struct stat& status, Place place, Chain& chain) {
  if (major(status.st_dev) == 0 && fd >= 0 && OnOverlay(fd))
    chain.complete = false;
  place.device = status.st_dev;
  place.inode = status.st_ino;
  chain.places.push_back(place);
  if (owned)
    chain.holds.push_back({fd, LockedShared(place)});
  if (major(status.st_dev) != 0)
    AddDevice(status.st_dev, Place{0, 0, 0, Unbounded, false}, chain);
}

void AddPartitionsDisk(int dir, const Place& place, Chain& chain) {
  const std::optional<std::uint64_t> start = Number(dir, "start");
  const std::optional<std::uint64_t> size = Number(dir, "size");
  const int whole = openat(dir, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const std::optional<dev_t> device = whole < 0 ? std::nullopt : DeviceNumber(whole);
  if (!start || !size || !device) {
    chain.complete = false;
    if (whole >= 0)
      close(whole);
    return;
  }
  Place disk = Within(place, *start * SectorSize, *size * SectorSize);
  disk.device = *device;
  AddDisk(whole, disk, true, chain);
}

void AddLoopsFile(int loop, const Place& place, Chain& chain) {
  const std::optional<std::string> backing = Attribute(loop, "backing_file");
  const std::optional<std::uint64_t> offset = Number(loop, "offset");
  const std::optional<std::uint64_t> limit = Number(loop, "sizelimit");  // 0: none
  const int fd = backing ? open(backing->c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY) : -1;
  struct stat status {};
  if (!offset || !limit || fd < 0 || fstat(fd, &status) != 0 ||
      !(S_ISREG(status.st_mode) || S_ISBLK(status.st_mode))) {
    chain.complete = false;
    if (fd >= 0)
      close(fd);
    return;
  }
  const Place file = Within(place, *offset, *limit == 0 ? Unbounded : *limit);
  if (S_ISREG(status.st_mode))
    return AddFile(fd, true, status, file, chain);
  close(fd);  // a disk is held by its node under /sys
  AddDevice(status.st_rdev, file, chain);
}

// Each directory in dir, but . and .., opened; false when the list cannot be
// read to its end, or visit says so.
template <typename Visit>
bool EachDirectory(int dir, Visit visit) {
  const int copy = dup(dir);
  DIR* const list = copy < 0 ? nullptr : fdopendir(copy);
  if (list == nullptr) {
    if (copy >= 0)
      close(copy);
    return false;
  }
  bool complete = true;
  for (;;) {
    errno = 0;
    // The program runs one thread.
    // cppcheck-suppress readdirCalled
    const dirent* const entry = readdir(list);  // NOLINT(concurrency-mt-unsafe)
    if (entry == nullptr) {
      complete = errno == 0;
      break;
    }
    if (entry->d_type != DT_DIR || entry->d_name[0] == '.')
      continue;
    const int sub = openat(dirfd(list), entry->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (sub < 0 || !visit(sub)) {
      complete = false;
      break;
    }
  }
  closedir(list);
  return complete;
}

// Each device below a stacked one, whole.
void AddSlaves(int slaves, const Place& place, Chain& chain) {
  const bool complete = EachDirectory(slaves, [&](int dir) {
    const std::optional<dev_t> device = DeviceNumber(dir);
    if (!device) {
      close(dir);
      return false;
    }
    Place slave = place;
    slave.device = *device;
    slave.start = 0;
    slave.end = Unbounded;
    AddDisk(dir, slave, false, chain);
    return true;
  });
  close(slaves);
  if (!complete)
    chain.complete = false;
}

// Each partition of a disk, held as the disk is.
void HoldPartitions(int disk, bool shared, Chain& chain) {
  const bool complete = EachDirectory(disk, [&](int dir) {
    if (faccessat(dir, "partition", F_OK, 0) == 0) {
      chain.holds.push_back({dir, shared});
      return true;
    }
    const bool absent = errno == ENOENT;
    close(dir);
    return absent;
  });
  if (!complete)
    chain.complete = false;
}

// A disk seen through its directory under /sys, which the chain keeps, and
// what holds its bytes: the disk of a partition, the file of a loop, the
// devices of a stacked device.
void AddDisk(int dir, Place place, bool throughPartition, Chain& chain) {
  if (dir < 0 || chain.places.size() == MaxPlaces) {
    if (dir >= 0)
      close(dir);
    chain.complete = false;
    return;
  }
  chain.places.push_back(place);
  chain.holds.push_back({dir, LockedShared(place)});
  if (!throughPartition)
    HoldPartitions(dir, !place.exact, chain);
  const int partition = openat(dir, "partition", O_RDONLY | O_CLOEXEC);
  switch (Look(partition)) {
    case Entry::Present: close(partition); return AddPartitionsDisk(dir, place, chain);
    case Entry::Unknown: chain.complete = false; return;
    case Entry::Absent: break;
  }
  const int loop = openat(dir, "loop", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  switch (Look(loop)) {
    case Entry::Present:
      AddLoopsFile(loop, place, chain);
      close(loop);
      return;
    case Entry::Unknown: chain.complete = false; return;
    case Entry::Absent: break;
  }
  const int slaves = openat(dir, "slaves", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  switch (Look(slaves)) {
    case Entry::Present: return AddSlaves(slaves, place, chain);
    case Entry::Unknown: chain.complete = false; return;
    case Entry::Absent: return;
  }
}

// Regular files and block devices hold bytes of their own.
bool HoldsBytes(mode_t mode) { return S_ISREG(mode) || S_ISBLK(mode); }

// Of a block device, or of a file in its file system, open as fd.
Chain ChainOf(int fd, const struct stat& status) {
  Chain chain;
  const Place whole{0, 0, 0, Unbounded, true};
  if (S_ISBLK(status.st_mode))
    AddDevice(status.st_rdev, whole, chain);
  else
    AddFile(fd, false, status, whole, chain);  // its descriptor is the run's
  return chain;
}

// Where a file's first bytes lie on its disk, as its file system says once
// they are written out; nullopt when it does not say, or has none to show.
std::optional<std::uint64_t> FirstExtent(int fd) {
  // The request with room for one extent after it, as the kernel takes it.
  std::array<std::uint64_t, (sizeof(fiemap) + sizeof(fiemap_extent)) / sizeof(std::uint64_t)>
      room{};
  auto* const map = reinterpret_cast<fiemap*>(room.data());
  map->fm_length = FIEMAP_MAX_OFFSET;
  map->fm_flags = FIEMAP_FLAG_SYNC;
  map->fm_extent_count = 1;
  constexpr std::uint32_t Unplaced =
      FIEMAP_EXTENT_UNKNOWN | FIEMAP_EXTENT_DATA_INLINE | FIEMAP_EXTENT_DATA_TAIL;
  if (ioctl(fd, FS_IOC_FIEMAP, map) != 0 || map->fm_mapped_extents != 1 ||
      (map->fm_extents[0].fe_flags & Unplaced) != 0)
    return std::nullopt;
  return map->fm_extents[0].fe_physical;
}

// Whether two files that an overlay may hide share their bytes: an empty
// file has none, and two others share theirs when their first bytes lie at
// one place, or when that cannot be told.
bool SameExtents(int one, const struct stat& oneStatus, int other, const struct stat& otherStatus) {
  if (oneStatus.st_size == 0 || otherStatus.st_size == 0)
    return false;
  const std::optional<std::uint64_t> first = FirstExtent(one);
  const std::optional<std::uint64_t> second = FirstExtent(other);
  return !first || !second || *first == *second;
}

struct OpenFile {
  int fd;
  struct stat status;
  bool writing;
  Chain chain;  // a block device's, held for the run
};
std::vector<OpenFile> OpenFiles;

bool StandardClosed[3] = {false, false, false};

// Files, pipes and disks hold data worth guarding: a FIFO read and written
// by one run would wait for ever on itself. Devices such as /dev/null or a
// terminal may be used by any number of streams at once. Two regular files
// of one file system need no chain: each is its own inode.
bool SameData(const OpenFile& file, int fd, const struct stat& status, const Chain& chain) {
  const struct stat& held = file.status;
  if (S_ISFIFO(held.st_mode) || S_ISFIFO(status.st_mode))
    return S_ISFIFO(held.st_mode) && S_ISFIFO(status.st_mode) && held.st_dev == status.st_dev &&
           held.st_ino == status.st_ino;
  if (!HoldsBytes(held.st_mode) || !HoldsBytes(status.st_mode))
    return false;
  if (S_ISREG(held.st_mode) && S_ISREG(status.st_mode) && held.st_dev == status.st_dev)
    return held.st_ino == status.st_ino;
  if (S_ISREG(held.st_mode) && S_ISREG(status.st_mode) &&
      ((major(held.st_dev) == 0 && OnOverlay(file.fd)) ||
       (major(status.st_dev) == 0 && OnOverlay(fd))))
    return SameExtents(file.fd, held, fd, status);
  const Chain heldFile = S_ISREG(held.st_mode) ? ChainOf(file.fd, held) : Chain();
  const Chain newFile = S_ISREG(status.st_mode) ? ChainOf(fd, status) : Chain();
  return ShareBytes(S_ISREG(held.st_mode) ? heldFile : file.chain,
                    S_ISREG(status.st_mode) ? newFile : chain);
}

// A file that is not there yet is made in its folder's file system, which
// must not lie on a disk that this run holds: it is not made at all then.
bool FolderOnHeldDisk(const std::string& name) {
  const auto disk = [](const OpenFile& file) { return S_ISBLK(file.status.st_mode); };
  struct stat folder {};
  if (std::none_of(OpenFiles.begin(), OpenFiles.end(), disk) ||
      stat(Folder(name).c_str(), &folder) != 0)
    return false;
  const Chain chain = ChainOf(-1, folder);
  return std::any_of(OpenFiles.begin(), OpenFiles.end(), [&](const OpenFile& file) {
    return disk(file) && ShareBytes(file.chain, chain);
  });
}

bool HeldHere(int fd, const struct stat& status, const Chain& chain, bool byWriterOnly) {
  for (const OpenFile& file : OpenFiles)
    if ((file.writing || !byWriterOnly) && SameData(file, fd, status, chain))
      return true;
  return false;
}

// False only when another open holds a conflicting lock; a file system
// without locks lets the run go on without them.
bool LockNode(int fd, int operation) {
  while (flock(fd, operation | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK)
      return false;
    if (errno != EINTR)
      return true;
  }
  return true;
}

// A regular file by its own lock, a block device by its chain's.
bool Lock(int fd, const struct stat& status, const Chain& chain, bool writing) {
  const int mode = writing ? LOCK_EX : LOCK_SH;
  if (S_ISREG(status.st_mode))
    return LockNode(fd, mode);
  for (const Hold& hold : chain.holds)
    if (!LockNode(hold.node, hold.shared ? LOCK_SH : mode))
      return false;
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

// A block device's chain is read before anything is decided, and kept with
// its locks while the device is open.
Chain ChainOfDevice(const struct stat& status) {
  return S_ISBLK(status.st_mode) ? ChainOf(-1, status) : Chain();
}

bool MayOpen(int fd, const struct stat& status, const Chain& chain, bool writing) {
  return (!S_ISBLK(status.st_mode) || chain.complete) && !HeldHere(fd, status, chain, !writing) &&
         Lock(fd, status, chain, writing);
}

std::uint16_t Register(int fd, const struct stat& status, bool writing, Chain chain,
                       platform::Handle& handle) {
  OpenFiles.push_back({fd, status, writing, std::move(chain)});
  handle = fd;
  return 0;
}

// A disk written is claimed for the run alone: the kernel then refuses it
// to a mount and to other claims, its partitions' and its disk's included.
// The name is opened again as it was, and must still be the same disk.
int Claim(const std::string& name, int fd, const struct stat& status) {
  const int claimed = open(name.c_str(), O_WRONLY | O_EXCL | O_CLOEXEC | O_NOCTTY);
  const int error = errno;
  close(fd);
  struct stat again {};
  if (claimed < 0) {
    errno = error;
    return -1;
  }
  if (fstat(claimed, &again) != 0 || !S_ISBLK(again.st_mode) || again.st_rdev != status.st_rdev) {
    close(claimed);
    errno = EBUSY;
    return -1;
  }
  return claimed;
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
  if (S_ISDIR(status.st_mode))
    return Fail(fd, ioerr::AccessDenied);
  Chain chain = ChainOfDevice(status);
  if (!MayOpen(fd, status, chain, false))
    return Fail(fd, ioerr::AccessDenied);
  return Register(fd, status, false, std::move(chain), handle);
}

// Opened without truncation, so that nothing is emptied before the file is
// known to be free.
std::uint16_t CreateWrite(const std::string& name, Handle& handle) {
  if (FolderOnHeldDisk(name))
    return ioerr::AccessDenied;
  int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0)
    return OpenError(errno, name);
  struct stat status {};
  if (fstat(fd, &status) != 0)
    return Fail(fd, ErrorNumber(errno));
  Chain chain = ChainOfDevice(status);
  if (!MayOpen(fd, status, chain, true))
    return Fail(fd, ioerr::AccessDenied);
  if (S_ISBLK(status.st_mode) && (fd = Claim(name, fd, status)) < 0)
    return ErrorNumber(errno);
  if (S_ISREG(status.st_mode) && Empty(fd, status) != 0)
    return Fail(fd, ErrorNumber(errno));
  return Register(fd, status, true, std::move(chain), handle);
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

std::uint16_t Write(Handle handle, const std::uint8_t* buffer, std::int32_t size) {
  const auto fd = static_cast<int>(handle);
  std::int32_t written = 0;
  while (written < size) {
    const ssize_t count = write(fd, buffer + written, static_cast<std::size_t>(size - written));
    if (count < 0) {
      if (errno == EINTR || (Momentarily(errno) && AwaitReady(fd, POLLOUT)))
        continue;
      return ioerr::DiskFull;
    }
    written += static_cast<std::int32_t>(count);
    // Short on a descriptor that blocks is final: the disk is full, or the
    // file at its size limit. One that does not block takes the rest later.
    if (written < size && (count == 0 || !NonBlocking(fd) || !AwaitReady(fd, POLLOUT)))
      return ioerr::DiskFull;
  }
  return 0;
}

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
#if TEXTCONV_X86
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
